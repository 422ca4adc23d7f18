# make test: install what is missing, configure, build, run every test.
# make run:  install what is missing, configure, build, then the desktop app on
#            a configuration document connected to pellion-sim (needs a display;
#            without one: xvfb-run -a make run).
# make install: the programs, their manual and manual pages, shell completion,
#               desktop entry and file types under PREFIX.
# make package: a Debian package of the same (build/corvane_VERSION_ARCH.deb).
# make soak: Read All, dump and apply against a faulty simulator, and applies of
#            randomly edited snapshots under random faults, with random seeds
#            (printed) for SOAK_SECONDS each; make test runs fixed seeds.
# make fuzz: the fuzz harnesses (clang, sanitizers) in their own build folder,
#            each run for FUZZ_SECONDS; fails on any finding. make test runs
#            them too, for FUZZ_TEST_SECONDS each.
BUILD  ?= build
JOBS   ?= $(shell nproc)
PREFIX ?= /usr/local
FUZZ_BUILD        ?= build-fuzz
FUZZ_SECONDS      ?= 60
FUZZ_TEST_SECONDS ?= 20
SOAK_SECONDS      ?= 300

.PHONY: deps configure build test run bench install package clean fuzz-build fuzz soak

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_TEST_SECONDS)

run: build
	@bash scripts/run.sh $(BUILD)

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)
	@if [ -z "$(DESTDIR)" ] && command -v update-mime-database >/dev/null; then update-mime-database $(PREFIX)/share/mime; fi
	@if [ -z "$(DESTDIR)" ] && command -v update-desktop-database >/dev/null; then update-desktop-database $(PREFIX)/share/applications; fi

package: build
	@cd $(BUILD) && cpack -G DEB

soak: build
	@SOAK_SECONDS=$(SOAK_SECONDS) $(BUILD)/tests/corvane_cli_tests --gtest_filter='LineSoakRandom.*:ApplySoakRandom.*'

bench: build
	@for b in $(BUILD)/bench/*_bench; do $$b; done

fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	       -DCORVANE_FUZZ=ON -DCORVANE_WERROR=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	@bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	@rm -rf $(BUILD) $(FUZZ_BUILD)
