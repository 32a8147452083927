# make run   — install what is missing, build the program, start it
# make test  — install what is missing, build, run every test
# make bench — build and run the benchmarks
# make fuzz  — fuzz the setup parser for FUZZ_SECONDS (300) with clang 14 and sanitizers
# make sanitize — a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer
#                 in build-sanitize, and every test run on it
# make install — install the stripped program with its launcher entry and icon
#                under PREFIX (default /usr/local), staged under DESTDIR if set
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=
PREFIX ?= /usr/local

.PHONY: all deps build program run test bench fuzz sanitize install clean

all: build

deps:
	./scripts/install-deps.sh

# Configured once, when there is no build folder yet; afterwards the build
# itself notices a changed CMakeLists.txt and configures again.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

# Only what the program needs, without the tests and benchmarks.
program: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS) --target wrenfield

run: deps program
	@cmake --build $(BUILD) --target desktop-entry >/dev/null 2>&1 || true
	exec $(BUILD)/bin/wrenfield $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

bench: build
	@while read -r b; do [ -n "$$b" ] || continue; echo "== $$b"; "$$b" || exit 1; done < $(BUILD)/benches.txt

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
fuzz:
	./scripts/install-deps.sh fuzz
	cmake -S bench/fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	mkdir -p $(FUZZ_BUILD)/corpus
	$(FUZZ_BUILD)/setup_parse_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
	  -dict=bench/fuzz/setup_parse.dict -artifact_prefix=bench/fuzz/crashes/ $(FUZZ_BUILD)/corpus bench/fuzz/seeds

# The whole suite on a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer
# (the first error of either ends the process that made it). Leaks are not
# reported: the libraries the program links keep what they allocate until exit.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)"
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:$(ASAN_OPTIONS) \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:$(UBSAN_OPTIONS) \
	  ctest --output-on-failure -j$(JOBS)

# No package installer here: the build's packages are the builder's business.
install: program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --strip --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD)
