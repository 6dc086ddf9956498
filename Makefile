# The set-up commands of the README: `make run`, `make demo` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

# `make run` and `make demo` install what building and running need and build the program
# alone; `make test` installs everything and builds everything. A build folder that `make run`
# or `make demo` sets up leaves the tests and the benchmarks out; `make test` turns them on
# in the same folder, which keeps what was built, and a later `make run` keeps the folder as
# it finds it.
CONFIGURE = cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
PROGRAM_ONLY = $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF)

# The fake camera of tests/fakecam: the 8-megapixel document camera first, its 分辨率 list and
# 自动 to try, and the session of pages laid down one after another second.
DEMO_CAMERAS = docam,pages

.PHONY: deps program-deps program build run demo test bench clean

deps:
	scripts/install-deps

program-deps:
	scripts/install-deps build run

program: program-deps
	$(CONFIGURE) $(PROGRAM_ONLY)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target digital-scanner

build: deps
	$(CONFIGURE) -DBUILD_TESTING=ON -DBUILD_BENCHMARKS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: program
	$(BUILD_DIR)/app/digital-scanner

# The same program with the fake camera's plugin put in front of GStreamer's; nothing else
# differs from `make run`.
demo: program
	cmake --build $(BUILD_DIR) -j $(JOBS) --target fakecam_plugin
	GST_PLUGIN_PATH=$(abspath $(BUILD_DIR))/tests/fakecam/plugin$${GST_PLUGIN_PATH:+:$$GST_PLUGIN_PATH} \
	SCANNER_FAKE_CAMERAS=$(DEMO_CAMERAS) $(BUILD_DIR)/app/digital-scanner

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	scripts/run-benchmarks $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)

# A Debian package of a hardened release build: build-release/digital-scanner_*.deb.
.PHONY: package sanitizers
package: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target package

# The suite under AddressSanitizer + UBSan, and its threaded tests under ThreadSanitizer.
sanitizers: deps
	JOBS=$(JOBS) scripts/ci-sanitizers asan tsan
