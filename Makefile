# The two set-up commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run demo test bench clean

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/app/digital-scanner

# The same program against the fake camera of tests/fakecam showing a printed page; nothing
# else differs from `make run`.
demo: build
	GST_PLUGIN_PATH=$(abspath $(BUILD_DIR))/tests/fakecam/plugin$${GST_PLUGIN_PATH:+:$$GST_PLUGIN_PATH} \
	SCANNER_FAKE_CAMERAS=page $(BUILD_DIR)/app/digital-scanner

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
