# make run   — install what is missing, build the program, start it
# make test  — install what is missing, build, run every test
# make bench — build and run the benchmarks
# make install — install the stripped program with its launcher entry and icon
#                under PREFIX (default /usr/local), staged under DESTDIR if set
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=
PREFIX ?= /usr/local

.PHONY: all deps build program run test bench install clean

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

# No package installer here: the build's packages are the builder's business.
install: program
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --strip --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD)
