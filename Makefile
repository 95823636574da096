# The two commands of the README:
#   make run   - install what is missing, build the programs, start Mirabo from its program
#                folder (the tests and benchmarks are built by make test and make bench)
#   make test  - install what is missing, build, check the layers of src/, run every test
#   make check - the tests again under AddressSanitizer + UndefinedBehaviorSanitizer, and the
#                engine's tests under ThreadSanitizer (build-asan/, build-tsan/)
#   make fuzz  - each libFuzzer target of tests/fuzz for FUZZ_SECONDS (build-fuzz/)
#   make soak  - the sanitizer build fed random input for SOAK_SECONDS (default 3600);
#                SOAK_SEED replays a run (build-asan/soak/)
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The formulas' real functions: SLEEF's deterministic family (ON) or the C library's (OFF).
# Passed at every configure, so that a build folder made before the default changed follows it.
DETERMINISTIC_MATH ?= ON

.PHONY: all deps configure build programs run test check fuzz soak bench clean

# ccache, when present, serves every build of the project (the normal, sanitizer and fuzz
# builds alike) from one cache, also across clones: paths are hashed relative to the clone.
ifneq ($(shell command -v ccache 2>/dev/null),)
export CMAKE_C_COMPILER_LAUNCHER := ccache
export CMAKE_CXX_COMPILER_LAUNCHER := ccache
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
endif

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMIRABO_DETERMINISTIC_MATH=$(DETERMINISTIC_MATH) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The two programs and their folder alone (no tests, benchmarks or tools): what run and
# install need.
programs: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target mirabo mirabo-render program_folder

run: programs
	cd $(BUILD_DIR)/Mirabo && ./mirabo

test: build
	python3 scripts/check_layers.py
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

check: deps
	@JOBS=$(JOBS) bash scripts/check.sh

fuzz: deps
	@JOBS=$(JOBS) bash scripts/fuzz.sh

soak: deps
	@JOBS=$(JOBS) bash scripts/soak.sh

bench: build
	@bash bench/run.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# ---- Installation ---------------------------------------------------------------------------
#   make install     - the program folder to $(PREFIX)/share/mirabo, links in $(PREFIX)/bin,
#                      desktop entry, icons, metainfo, manual pages, bash completion
#   make uninstall   - removes what install put there; the user's files stay
# PREFIX defaults to ~/.local (no root needed). NO_BUILD=1 installs the existing build as it
# is (for example as root after building as yourself).
PREFIX ?= $(HOME)/.local

.PHONY: install uninstall

install: $(if $(NO_BUILD),,programs)
	@bash scripts/install.sh install "$$MIRABO_PREFIX" "$(BUILD_DIR)"

uninstall:
	@bash scripts/install.sh uninstall "$$MIRABO_PREFIX"

install uninstall: export MIRABO_PREFIX = $(PREFIX)
