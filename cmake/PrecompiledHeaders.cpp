// The target that builds the shared precompiled header (PrecompiledHeaders.cmake) needs one source.
