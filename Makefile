# A thin wrapper over the CMake build for the tools that build engines with make.
#
#   make                         everything, as cmake does (build/, Release, tests included)
#   make -j EXE=out/engine       a Release quenlark-uci copied to out/engine (build-engine/)
#   make ... CXX=clang++-14      that compiler
#   make ... EVALFILE=net.qnn    that network built in instead of the default one; a file
#                                that is no network stops the build with the reason
#
# The jobs of `make -j` reach the build through make's job server.

BUILD_TYPE := Release
CMAKE ?= cmake

# Only a compiler the caller names; make's own default stays CMake's choice.
ifneq ($(filter command line environment,$(origin CXX)),)
  COMPILER := -DCMAKE_CXX_COMPILER=$(CXX)
endif
# Without EVALFILE the build's default network, also after a build that had one.
ifdef EVALFILE
  NETWORK := -DQUENLARK_NETWORK_FILE=$(abspath $(EVALFILE))
else
  NETWORK := -UQUENLARK_NETWORK_FILE
endif

ifdef EXE
all: engine
else
all: everything
endif

everything:
	$(CMAKE) -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(COMPILER) $(NETWORK)
	+$(MAKE) -C build

engine:
	$(CMAKE) -S . -B build-engine -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUENLARK_TESTS=OFF \
	  $(COMPILER) $(NETWORK)
	+$(MAKE) -C build-engine quenlark-uci
	mkdir -p "$(dir $(EXE))"
	cp build-engine/quenlark-uci "$(EXE)"

.PHONY: all everything engine
