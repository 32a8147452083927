# make run   — install what is missing, build, start the program
# make test  — install what is missing, build, run every test
# make bench — build and run the benchmarks
# make install — install the program with its launcher entry and icon
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: all deps configure build run test bench install clean

all: build

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: build
	@cmake --build $(BUILD) --target desktop-entry >/dev/null 2>&1 || true
	exec $(BUILD)/bin/wrenfield $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

bench: build
	@while read -r b; do [ -n "$$b" ] || continue; echo "== $$b"; "$$b" || exit 1; done < $(BUILD)/benches.txt

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
