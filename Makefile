# Short cuts for the CMake presets. Targets install the Debian packages they lack.

JOBS ?= $(shell nproc)
DEMO ?= models/bean-roots.xml
# How long `make fuzz` runs each fuzz target.
FUZZ_SECONDS ?= 60
# How many mutants `make mutate` runs.
MUTANTS ?= 1000
# Further options for the configure step, such as -DOSTREL_WERROR=ON.
CMAKE_OPTIONS ?=

SOURCES = $(shell find $(wildcard src tests bench fuzz) -name '*.cpp' -o -name '*.h')
CTEST = ctest --parallel $(JOBS) --output-on-failure --no-tests=error

.PHONY: all profiled test clang sanitize demo bench fuzz mutate format check-format clean

all:
	@scripts/install-packages.sh build
	cmake --preset release $(CMAKE_OPTIONS)
	cmake --build build --parallel $(JOBS) --target simulate

# build-profiled/simulate: the same program, optimised with a profile of the shipped models' runs
# (GCC only; about two minutes more). It writes the same files, bit for bit.
profiled:
	@scripts/install-packages.sh build
	CMAKE_OPTIONS="$(CMAKE_OPTIONS)" scripts/build-profiled.sh $(JOBS)

test:
	@scripts/install-packages.sh build test
	cmake --preset release -DOSTREL_TESTS=ON $(CMAKE_OPTIONS)
	cmake --build build --parallel $(JOBS)
	$(CTEST) --test-dir build

# Everything, tests included, built with Clang as well: it warns of things that GCC lets pass.
clang:
	@scripts/install-packages.sh build test fuzz
	cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++-14 \
		-DOSTREL_TESTS=ON $(CMAKE_OPTIONS)
	cmake --build build-clang --parallel $(JOBS)
	$(CTEST) --test-dir build-clang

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
	@# Each benchmark in a process of its own: one that builds and frees a large tree leaves its
	@# heap to the next, whose ratios then changed with the benchmarks run before it.
	@for name in $$(build/bench/ostrel_bench --benchmark_list_tests \
	        $(if $(ONLY),--benchmark_filter='$(ONLY)')); do \
	    build/bench/ostrel_bench --benchmark_filter="^$$name\$$" || exit 1; \
	done

# New inputs that the fuzzer finds go to build-fuzz/corpus/; fuzz/corpus/ holds only the seeds.
fuzz:
	@scripts/install-packages.sh build fuzz
	cmake --preset fuzz $(CMAKE_OPTIONS)
	cmake --build build-fuzz --parallel $(JOBS) --target ostrel_tag_fuzz ostrel_reader_fuzz
	mkdir -p build-fuzz/corpus/tag build-fuzz/corpus/reader build-fuzz/reader-files
	build-fuzz/fuzz/ostrel_tag_fuzz -max_total_time=$(FUZZ_SECONDS) -close_fd_mask=1 \
		-dict=fuzz/tag.dict -artifact_prefix=build-fuzz/ build-fuzz/corpus/tag fuzz/corpus/tag
	# The reader writes each input as a file and finds the include file of the seeds beside it.
	cp fuzz/reader-part.xml build-fuzz/reader-files/ostrel-reader-fuzz-part.xml
	cd build-fuzz/reader-files && ../fuzz/ostrel_reader_fuzz -max_total_time=$(FUZZ_SECONDS) \
		-close_fd_mask=1 -dict=../../fuzz/reader.dict -artifact_prefix=../ \
		../corpus/reader ../../fuzz/corpus/reader

# The shipped models changed in one place each, run short under the sanitizers; findings go to
# build-mutate/ (see fuzz/MutateModels.py).
mutate:
	@scripts/install-packages.sh build test
	cmake --preset sanitize $(CMAKE_OPTIONS)
	cmake --build build-sanitize --parallel $(JOBS) --target simulate
	fuzz/MutateModels.py --runs $(MUTANTS) --jobs $(JOBS)

format:
	@scripts/install-packages.sh format
	@clang-format-14 -i $(SOURCES)

check-format:
	@scripts/install-packages.sh format
	@clang-format-14 --dry-run --Werror $(SOURCES)

clean:
	rm -rf build build-profiled build-clang build-sanitize build-fuzz build-mutate out
