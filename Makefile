# Short cuts for the CMake presets. Targets install the Debian packages they lack.

JOBS ?= $(shell nproc)
DEMO ?= models/logistic-growth.xml
# Further options for the configure step, such as -DOSTREL_WERROR=ON.
CMAKE_OPTIONS ?=

SOURCES = $(shell find $(wildcard src tests bench fuzz) -name '*.cpp' -o -name '*.h')
CTEST = ctest --parallel $(JOBS) --output-on-failure --no-tests=error

.PHONY: all test sanitize demo bench format check-format clean

all:
	@scripts/install-packages.sh build
	cmake --preset release $(CMAKE_OPTIONS)
	cmake --build build --parallel $(JOBS) --target simulate

test:
	@scripts/install-packages.sh build test
	cmake --preset release -DOSTREL_TESTS=ON $(CMAKE_OPTIONS)
	cmake --build build --parallel $(JOBS)
	$(CTEST) --test-dir build

sanitize:
	@scripts/install-packages.sh build test
	cmake --preset sanitize $(CMAKE_OPTIONS)
	cmake --build build-sanitize --parallel $(JOBS)
	$(CTEST) --test-dir build-sanitize

demo: all
	mkdir -p out
	cd out && ../build/simulate $(abspath $(DEMO))
	@echo "The results are in out/."

bench:
	@scripts/install-packages.sh build bench
	cmake --preset release -DOSTREL_BENCHMARKS=ON $(CMAKE_OPTIONS)
	cmake --build build --parallel $(JOBS) --target ostrel_bench
	build/bench/ostrel_bench $(if $(ONLY),--benchmark_filter='$(ONLY)')

format:
	@scripts/install-packages.sh format
	@clang-format-14 -i $(SOURCES)

check-format:
	@scripts/install-packages.sh format
	@clang-format-14 --dry-run --Werror $(SOURCES)

clean:
	rm -rf build build-sanitize out
