# make run   - installs what is missing, builds and starts the editor
# make test  - installs what is missing, builds and runs the whole test suite
# make package - builds the Debian package in build/
# make windows - cross-builds for Windows in build-windows/ (Qt for Windows is built once, cached)
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WINDOWS_BUILD ?= build-windows
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test test-asan fuzz bench bench-editor format clean package \
        windows test-windows

all: build

deps:
	@scripts/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-editor.sh $(BUILD)/src/KarvoEditor/KarvoEditor

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKARVO_SANITIZE=ON -DKARVO_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DKARVO_FUZZ=ON -DKARVO_GUI=OFF -DKARVO_TESTS=OFF -DKARVO_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

package: build
	@cmake --build $(BUILD) --target package

windows:
	@WINDOWS_BUILD=$(WINDOWS_BUILD) JOBS=$(JOBS) scripts/windows/build.sh

# The Windows release under Wine: the definition-file and deftool tests; the programs'
# resources, deftool in a console, the installer and the relinking kit; then on a virtual
# display the tool chain probe, the editor with every dialog, and the editor in Russian and
# Japanese (whose saved files the Linux deftool checks). Each is stopped if it hangs.
WINDOWS_TEST = timeout --kill-after=30 900
test-windows: windows build
	@$(WINDOWS_TEST) tests/windows/run-tests.sh $(WINDOWS_BUILD) --gtest_brief=1
	@$(WINDOWS_TEST) tests/windows/run-release.sh $(WINDOWS_BUILD) $(BUILD)/src/deftool/deftool
	@$(WINDOWS_TEST) tests/windows/run-probe.sh $(WINDOWS_BUILD)
	@$(WINDOWS_TEST) tests/windows/run-editor.sh $(WINDOWS_BUILD) $(BUILD)/src/deftool/deftool
	@$(WINDOWS_TEST) tests/windows/run-languages.sh $(WINDOWS_BUILD) $(BUILD)/src/deftool/deftool

bench: build bench-editor
	@$(BUILD)/bench/karvo_bench
	@bench/measure_deftool.py $(BUILD)/src/deftool/deftool

bench-editor: build
	@bench/measure_editor.py $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD)
