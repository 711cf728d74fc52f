# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
XVFB ?= xvfb-run -a -s "-screen 0 1280x800x24"

.PHONY: run test test-one-thread test-sanitize build deps configure bench clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD_DIR)/bin/kelm_pro; \
	else \
	  $(XVFB) $(BUILD_DIR)/bin/kelm_pro; \
	fi

# The tests that load catalogues, guides and boxes run a second time on one worker thread: work
# that waits on other pool work then hangs instead of passing by luck. `make test-one-thread`
# runs the whole suite that way.
ONE_THREAD_TESTS ?= ^(WorkerThreads|Box|ContentList|Epg|Guide|Xtream|HomeStartup|HomeActivation|HomeController|ChooseAccount|IntroController|IntroSound|StartupWindow)

test: build
	@cd $(BUILD_DIR) && $(XVFB) ctest --output-on-failure -j $(JOBS) --timeout 300
	@cd $(BUILD_DIR) && KELM_WORKER_THREADS=1 $(XVFB) ctest --output-on-failure -j $(JOBS) --timeout 300 -R '$(ONE_THREAD_TESTS)'

test-one-thread: build
	@cd $(BUILD_DIR) && KELM_WORKER_THREADS=1 $(XVFB) ctest --output-on-failure -j $(JOBS) --timeout 300

# The unit tests of the window-less libraries built with AddressSanitizer and
# UndefinedBehaviorSanitizer, in their own clang tree (build-sanitize): too long for `make test`.
test-sanitize:
	@JOBS=$(JOBS) bash scripts/sanitize-tests.sh

bench: build
	@bash scripts/run-benchmarks.sh $(BUILD_DIR)

clean:
	@rm -rf $(BUILD_DIR)
