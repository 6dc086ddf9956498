// The per-frame cost of the two callbacks: the frame grabber with no still requested (one
// test, no lock), and the black-and-white transform of a 640 × 480 frame beside a plain
// copy of the same frame, its peer.

#include "capture/GrabberCallback.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> Frame()
{
    std::vector<unsigned char> frame(static_cast<std::size_t>(capture::kFrameBytes));
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<unsigned char>(i * 7);
    return frame;
}

void BufferCBWithoutRequest(benchmark::State& state)
{
    CGrabberCallback grabber;
    const auto frame = Frame();
    for (auto _ : state)
        benchmark::DoNotOptimize(grabber.BufferCB(0.0, frame.data(), capture::kFrameBytes));
}
BENCHMARK(BufferCBWithoutRequest);

void BlackWhiteTransformOfAFrame(benchmark::State& state)
{
    auto frame = Frame();
    capture::CFrameHeader header{frame.data(), capture::kFrameWidth, capture::kFrameHeight,
                                 capture::kFrameStride};
    CGrabberCallback::SetBlackWhite(1);
    for (auto _ : state) {
        BlackWhiteTransform(&header);
        benchmark::ClobberMemory();
    }
    CGrabberCallback::SetBlackWhite(0);
    state.SetBytesProcessed(state.iterations() * capture::kFrameBytes);
}
BENCHMARK(BlackWhiteTransformOfAFrame);

void PlainCopyOfAFrame(benchmark::State& state)
{
    const auto frame = Frame();
    std::vector<unsigned char> copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * capture::kFrameBytes);
}
BENCHMARK(PlainCopyOfAFrame);

}  // namespace

BENCHMARK_MAIN();
