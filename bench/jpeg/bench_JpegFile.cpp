// What the writer's three passes over a still (pack, flip, swap) cost next to compressing
// it, and what one write holds on the heap.
//
//   bench_jpeg_file [Google Benchmark flags]
//
// Figures of record are the medians of the repetitions; the summary at the end sets them
// side by side.
//
// Every write creates a new file in a temporary folder (QTemporaryDir, under TMPDIR or
// /tmp): the file of the previous round is removed, untimed, first. Rewriting one file in
// place would have ext4 start writeback on every close of a truncated file, which a
// still, always a new file, never pays. The figures include the page cache, not the disk.

#include "DirectWrite.h"
#include "HeapMeter.h"
#include "StillFrame.h"

#include "jpeg/JpegFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kRepetitions = 15;
constexpr int kHeapCalls = 1000;

QTemporaryDir& OutputFolder()
{
    static QTemporaryDir folder;
    return folder;
}

QString OutputPath(const char* name)
{
    return OutputFolder().filePath(QString::fromLatin1(name));
}

void RemoveUntimed(benchmark::State& state, const QString& path)
{
    state.PauseTiming();
    QFile::remove(path);
    state.ResumeTiming();
}

void BM_WriteFrame(benchmark::State& state)
{
    const StillFrame& frame = PageFrame();
    const QString path = OutputPath("writer.jpg");
    JpegFile writer;
    for (auto _ : state) {
        RemoveUntimed(state, path);
        if (writer.WriteFrame(path, frame.padded.data(), 1, kStillQuality, kStillWidth, kStillHeight) != 1)
            state.SkipWithError("WriteFrame failed");
    }
}
BENCHMARK(BM_WriteFrame)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly();

void BM_DirectLibjpeg(benchmark::State& state)
{
    const StillFrame& frame = PageFrame();
    const QString path = OutputPath("direct.jpg");
    const QByteArray fileName = QFile::encodeName(path);
    for (auto _ : state) {
        RemoveUntimed(state, path);
        if (!WriteRgbDirectly(fileName.constData(), frame.rgbRows.data(), kStillWidth, kStillHeight,
                              kStillQuality))
            state.SkipWithError("direct write failed");
    }
}
BENCHMARK(BM_DirectLibjpeg)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly();

// The two writes alternating in one loop, each timed on its own: a change of load on the
// machine falls on both alike, so the ratio of their totals is steadier than the ratio of
// two benchmarks run one after the other. Neither finds its input left in cache by itself.
void BM_WriteFrameOverDirect(benchmark::State& state)
{
    const StillFrame& frame = PageFrame();
    const QString writerPath = OutputPath("paired-writer.jpg");
    const QString directPath = OutputPath("paired-direct.jpg");
    const QByteArray directName = QFile::encodeName(directPath);
    JpegFile writer;
    using Clock = std::chrono::steady_clock;
    Clock::duration writerTotal{}, directTotal{};
    for (auto _ : state) {
        QFile::remove(writerPath);
        QFile::remove(directPath);
        const auto start = Clock::now();
        const int written =
            writer.WriteFrame(writerPath, frame.padded.data(), 1, kStillQuality, kStillWidth, kStillHeight);
        const auto between = Clock::now();
        const bool direct = WriteRgbDirectly(directName.constData(), frame.rgbRows.data(), kStillWidth,
                                             kStillHeight, kStillQuality);
        const auto end = Clock::now();
        if (written != 1 || !direct)
            state.SkipWithError("a write failed");
        writerTotal += between - start;
        directTotal += end - between;
    }
    state.counters["ratio"] = double(writerTotal.count()) / double(directTotal.count());
}
BENCHMARK(BM_WriteFrameOverDirect)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly();

// The three passes alone, for the record: what WriteFrame adds before the library starts.
void BM_PackFlipSwap(benchmark::State& state)
{
    const StillFrame& frame = PageFrame();
    const quint32 stride = (kStillWidth * 3 + 3) / 4 * 4;
    for (auto _ : state) {
        unsigned char* copy = JpegFile::PackRows(frame.padded.data(), kStillWidth, stride, kStillHeight);
        JpegFile::FlipRows(copy, kStillWidth * 3, kStillHeight);
        JpegFile::SwapRedBlue(copy, kStillWidth, kStillHeight);
        benchmark::DoNotOptimize(copy);
        JpegFile::FreeBuffer(copy);
    }
}
BENCHMARK(BM_PackFlipSwap)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly();

// The whole cjpeg process, start to exit, on a PPM of the same pixels.
void BM_CjpegProcess(benchmark::State& state)
{
    const QByteArray ppm = QFile::encodeName(OutputPath("still.ppm"));
    const QByteArray out = QFile::encodeName(OutputPath("cjpeg.jpg"));
    if (!WritePpm(QFile::decodeName(ppm), PageFrame())) {
        state.SkipWithError("can't write the PPM");
        return;
    }
    std::string quality = std::to_string(kStillQuality);
    std::string program = "cjpeg", qualityFlag = "-quality", outFlag = "-outfile";
    std::string outPath = out.toStdString(), inPath = ppm.toStdString();
    char* argv[] = {program.data(), qualityFlag.data(), quality.data(), outFlag.data(),
                    outPath.data(), inPath.data(),      nullptr};
    for (auto _ : state) {
        RemoveUntimed(state, QFile::decodeName(out));
        pid_t child = 0;
        int status = 0;
        if (posix_spawnp(&child, "cjpeg", nullptr, nullptr, argv, environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cjpeg failed");
            break;
        }
    }
}
BENCHMARK(BM_CjpegProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly();

// Heap held at the peak of one call beyond what was held before it, and what is still held
// after a thousand calls beyond what was held after the first.
void BM_HeapPerCall(benchmark::State& state)
{
    const int colour = int(state.range(0));
    const StillFrame& frame = PageFrame();
    const QString path = OutputPath("heap.jpg");
    JpegFile writer;
    const auto write = [&] {
        return writer.WriteFrame(path, frame.padded.data(), colour, kStillQuality, kStillWidth, kStillHeight);
    };
    // Growth is counted from the end of the first call, so that lazy set-up elsewhere
    // (locale, stdio) on that call is not taken for the writer's.
    std::int64_t afterFirst = -1;
    std::int64_t afterLast = 0;
    std::int64_t peak = 0;
    for (auto _ : state) {
        const std::int64_t before = heapmeter::LiveBytes();
        heapmeter::ResetPeak();
        if (write() != 1)
            state.SkipWithError("WriteFrame failed");
        peak = std::max(peak, heapmeter::PeakBytes() - before);
        afterLast = heapmeter::LiveBytes();
        if (afterFirst < 0)
            afterFirst = afterLast;
    }
    state.counters["peak_bytes"] = double(peak);
    state.counters["growth_bytes"] = double(afterLast - afterFirst);
    state.SetLabel(colour ? "colour" : "greyscale");
}
BENCHMARK(BM_HeapPerCall)->Arg(1)->Arg(0)->Iterations(kHeapCalls)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the medians side by side.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that a saved run reads as plain text.
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            const auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end())
                m_pairedRatio = ratio->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double writer = m_medians["BM_WriteFrame"];
        const double direct = m_medians["BM_DirectLibjpeg"];
        const double cjpeg = m_medians["BM_CjpegProcess"];
        const double passes = m_medians["BM_PackFlipSwap"];
        if (writer <= 0 || direct <= 0)
            return;
        std::printf(
            "\nmedians of %d repetitions (ms): WriteFrame %.3f, direct libjpeg %.3f, "
            "pack + flip + swap alone %.3f, cjpeg process %.3f\n",
            kRepetitions, writer, direct, passes, cjpeg);
        std::printf("WriteFrame / direct libjpeg = %.3f (pack, flip and swap cost %+.1f %%)\n",
                    writer / direct, (writer / direct - 1) * 100);
        if (m_pairedRatio > 0)
            std::printf("the same, alternating in one loop (median of the repetitions) = %.3f\n",
                        m_pairedRatio);
    }

private:
    std::map<std::string, double> m_medians;
    double m_pairedRatio = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    // Repetitions of the benchmarks run in a shuffled order, so that a change of load on the
    // machine during the run falls on all of them alike; a flag on the command line wins.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    if (!OutputFolder().isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
