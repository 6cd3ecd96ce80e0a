#include "experiment_file.h"

#include "file_ptr.h"
#include "left_over_hidden_files.h"
#include "regular_input.h"
#include "replacement_file.h"

#include "new_experiment.h"
#include "records_fingerprint.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tav {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// A file of the fresh experiment's layout and channel calibration: what a loaded file is
// compared with, and what its header keys fall back to when absent.
void FreshLayout(TFileHeader& header, TChannels& channels) {
    ResetWorkHeader(header);
    ResetChannels(channels, header);
}

// Records in one in-memory run of a copy: 256 records of the work file's layout are 640 KiB.
constexpr int32_t RunRecords = 256;

struct CopyOutcome {
    int32_t copied = 0;     // records 1..copied are in the target
    std::string failure;    // empty when all were copied
    bool cancelled = false; // `progress` stopped the copy
};

// Copies records 1..count from the file of `source` into the file of `target`, which must not
// hold them yet, record by record through ReadRecord and WriteRecord. Both routines run on
// in-memory images of a run of records, so each run costs one read of the source and one write
// of the target instead of seeks and small transfers per record; the bytes that reach the target
// are those the routines write on the file itself. Like a record-by-record copy, it leaves the
// last record's block in `block`, its stored form in `samples`, the channels' ADCScale from it,
// and both headers' CurrentRecord at it. The bytes of the records read from the source go to
// `readPrint`, those written to the target to `writtenPrint`, when given. After each run,
// `progress` (when given) is told how far the copy is; false stops it there.
CopyOutcome CopyRecords(TFileHeader& source, TFileHeader& target, int32_t count,
                        TChannels& channels, TAnalysisBlock& block, std::span<int16_t> samples,
                        const WarningSink& sink, const CopyProgress& progress = {},
                        RecordsFingerprint* readPrint = nullptr,
                        RecordsFingerprint* writtenPrint = nullptr) {
    CopyOutcome outcome;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    for (int32_t first = 1; first <= count; first += RunRecords) {
        int32_t run = std::min(RunRecords, count - first + 1);
        const auto sourceBytes = static_cast<size_t>(source.RecordBytes);
        const auto targetBytes = static_cast<size_t>(target.RecordBytes);
        in.assign(static_cast<size_t>(run) * sourceBytes, 0);
        size_t got = 0;
        if (source.FileHandle != nullptr &&
            std::fseek(source.FileHandle, static_cast<long>(RecordOffset(source, first)),
                       SEEK_SET) == 0)
            got = std::fread(in.data(), 1, in.size(), source.FileHandle);
        if (got < in.size()) {
            run = static_cast<int32_t>(got / sourceBytes);
            outcome.failure = "record " + std::to_string(first + run) + " cannot be read.";
            if (run == 0)
                return outcome;
        }
        if (readPrint != nullptr)
            readPrint->Add({in.data(), static_cast<size_t>(run) * sourceBytes});
        // One byte more than the records: a memory stream keeps room for a closing zero byte.
        const size_t outBytes = static_cast<size_t>(run) * targetBytes;
        out.assign(outBytes + 1, 0);

        // The run's records as files of their own, record 1 at byte 0.
        TFileHeader from = source;
        TFileHeader to = target;
        from.DataStart = to.DataStart = 0;
        from.NumRecords = to.NumRecords = run;
        FilePtr memIn(::fmemopen(in.data(), static_cast<size_t>(run) * sourceBytes, "rb"));
        FilePtr memOut(::fmemopen(out.data(), out.size(), "w+b"));
        from.FileHandle = memIn.get();
        to.FileHandle = memOut.get();
        for (int32_t j = 1; j <= run; ++j) {
            if (!ReadRecord(from, block, j, samples, channels) ||
                !WriteRecord(to, block, j, samples, sink)) {
                outcome.failure = "record " + std::to_string(first + j - 1) + " cannot be copied.";
                return outcome;
            }
        }
        if (!memOut || std::fflush(memOut.get()) != 0 || std::ferror(memOut.get()) != 0) {
            outcome.failure = "record " + std::to_string(first) + " cannot be copied.";
            return outcome;
        }

        const int32_t last = first + run - 1;
        source.CurrentRecord = target.CurrentRecord = last;
        size_t written = 0;
        if (target.FileHandle != nullptr &&
            std::fseek(target.FileHandle, static_cast<long>(RecordOffset(target, first)),
                       SEEK_SET) == 0)
            written = std::fwrite(out.data(), 1, outBytes, target.FileHandle);
        if (writtenPrint != nullptr)
            writtenPrint->Add({out.data(), outBytes});
        if (written < outBytes || std::fflush(target.FileHandle) != 0) {
            const int error = errno;
            Warn(sink, target.FileName + " Write - Failed ");
            outcome.failure = "records " + std::to_string(first) + " to " + std::to_string(last) +
                              " could not be written (" + ErrnoText(error) + ").";
            return outcome;
        }
        outcome.copied = last;
        if (!outcome.failure.empty())
            return outcome;
        if (progress && !progress(last, count)) {
            outcome.cancelled = last < count;
            if (outcome.cancelled)
                return outcome;
        }
    }
    return outcome;
}

} // namespace

RecordCount CountRecords(const TFileHeader& header, int64_t length) {
    RecordCount count;
    const std::string given =
        "its header gives " + std::to_string(header.NumRecords) + " records (NR=)";
    if (header.NumRecords < 0) {
        count.refusal = given + ".";
        return count;
    }
    const int32_t present = WholeRecords(header, length);
    count.usable = header.NumRecords;
    if (count.usable > present) {
        count.usable = static_cast<int32_t>(present);
        count.shortfall = given + " but the file holds " + std::to_string(present);
    }
    return count;
}

FileResultOf<OpenedDataFile> OpenDataFile(const fs::path& path, TFileHeader header,
                                          TChannels channels) {
    FileResultOf<FilePtr> opened = OpenRegularInput(path);
    if (!opened)
        return Unexpected(std::move(opened.error()));
    OpenedDataFile data;
    data.file = std::move(*opened);
    data.header = std::move(header);
    data.channels = channels;
    data.header.FileName = path.string();
    data.header.FileHandle = data.file.get();
    struct stat status {};
    if (::fstat(::fileno(data.file.get()), &status) == 0)
        data.length = static_cast<int64_t>(status.st_size);
    const WarningSink collect = [&data](const std::string& text) {
        data.headerMessages.push_back(text);
    };
    data.headerRead = ReadFileHeader(data.header, data.channels, collect);
    if (data.headerRead)
        data.count = CountRecords(data.header, std::max<int64_t>(data.length, 0));
    return data;
}

int32_t WholeRecords(const TFileHeader& header, int64_t length) {
    if (header.RecordBytes <= 0)
        return 0;
    const int64_t whole = std::max<int64_t>(0, (length - header.DataStart) / header.RecordBytes);
    return static_cast<int32_t>(std::min<int64_t>(whole, INT32_MAX));
}

FileResult SaveExperiment(TFileHeader& workHeader, TChannels& channels, TAnalysisBlock& block,
                          std::span<int16_t> samples, const fs::path& path, const WarningSink& sink,
                          const CopyProgress& progress, uint64_t* fingerprint) {
    const std::string shown = path.string();
    int error = 0;
    auto fail = [&](const std::string& why) {
        Warn(sink, " Experiment not saved to " + shown + ": " + why + " ");
        return Failed(FileFailure::NotSaved, path, error, why);
    };
    // The copy's own warnings are folded into the one message of a failed save; a header line
    // that does not fit (" Array Full ") is told as it comes.
    const WarningSink quiet;

    FileResultOf<ReplacementPlan> plan = PlanReplacement(path);
    if (!plan)
        return fail(plan.error().reason + ".");
    const fs::path& target = plan->target;
    std::error_code ec;
    RemoveLeftOverHiddenFiles(*plan);
    const FileResultOf<int> fd = CreateHiddenFile(*plan);
    if (!fd) {
        error = fd.error().error;
        return fail("no file can be made in its folder (" + ErrnoText(error) + ").");
    }
    const fs::path temp = plan->pattern;
    FilePtr file(::fdopen(*fd, "w+b"));
    if (!file) {
        ::close(*fd);
        fs::remove(temp, ec);
        return fail("no file can be made in its folder.");
    }

    TFileHeader local = workHeader;
    local.FileName = shown; // messages name the file the user chose
    local.FileHandle = file.get();
    RecordsFingerprint print;
    const CopyOutcome copy = CopyRecords(workHeader, local, local.NumRecords, channels, block,
                                         samples, quiet, progress, nullptr, &print);
    if (fingerprint != nullptr)
        *fingerprint = print.Value(local.NumRecords);
    if (copy.cancelled) {
        std::fclose(file.release());
        fs::remove(temp, ec);
        return Failed(FileFailure::NotSaved, path, 0, "the save was cancelled");
    }
    std::string why = copy.failure;
    if (why.empty()) {
        if (const WriteOutcome header = StoreFileHeader(local, channels, sink); !header.ok()) {
            error = header.error;
            why = "its header could not be written (" + ErrnoText(header.error) + ").";
        }
    }
    if (why.empty() && std::fflush(file.get()) != 0) {
        error = errno;
        why = "the file could not be written (" + ErrnoText(error) + ").";
    }
    if (why.empty()) {
        if (const FileResult synced = SyncFile(::fileno(file.get())); !synced) {
            error = synced.error().error;
            why = synced.error().reason + ".";
        }
    }
    if (std::fclose(file.release()) != 0 && why.empty()) {
        error = errno;
        why = "the file could not be written (" + ErrnoText(error) + ").";
    }
    if (why.empty()) {
        if (const FileResult renamed = RenameOver(temp, target); !renamed) {
            error = renamed.error().error;
            why = renamed.error().reason + ".";
        }
    }
    if (!why.empty()) {
        fs::remove(temp, ec);
        return fail(why + " Any earlier file of that name is unchanged.");
    }
    FileResult folder = SyncFolder(target);
    if (!folder) {
        Warn(sink, " Experiment saved to " + shown + ", but it is not confirmed on disk: " +
                       folder.error().reason + ". It may be lost if the computer stops now. ");
        folder.error().cause = FileFailure::NotConfirmed;
        folder.error().path = path;
    }
    return folder;
}

FileResultOf<LoadSource> PrepareLoad(const fs::path& path, TFileHeader& workHeader,
                                     TChannels& channels, const WarningSink& sink,
                                     const std::function<bool()>& startFresh, RecordsToLoad which) {
    const std::string name = path.string();
    const auto notLoaded = Failed(FileFailure::NotLoaded, path);
    auto refuse = [&](const std::string& why) {
        Warn(sink, " " + name + " cannot be loaded: " + why + " ");
        return Failed(FileFailure::NotLoaded, path, 0, why);
    };

    std::error_code ec;
    const bool present = fs::exists(path, ec);
    if (ec) // a loop of symbolic links, a folder that may not be searched, ...
        return refuse(ec.message() + ".");
    if (!present) {
        Warn(sink, " File does not exist ");
        return notLoaded;
    }
    // The file's header read over no values, its channel calibration over a fresh experiment's.
    TChannels freshCalibration{};
    {
        TFileHeader fresh;
        FreshLayout(fresh, freshCalibration);
    }
    FileResultOf<OpenedDataFile> opened = OpenDataFile(path, TFileHeader{}, freshCalibration);
    if (!opened)
        return refuse(opened.error().reason + ".");
    TFileHeader& header = opened->header;
    TChannels& fileChannels = opened->channels;
    if (opened->length >= 0 && opened->length < HeaderBytes)
        return refuse("it holds no complete 512-byte header ( File Header Read - Failed ).");
    // Messages of an admitted header are shown only once the file is known to be loadable.
    const std::vector<std::string>& headerMessages = opened->headerMessages;
    if (!opened->headerRead) {
        for (const std::string& text : headerMessages)
            Warn(sink, text); // ReadFileHeader's own refusal: a read failure or a layout it refuses
        return notLoaded;
    }

    TFileHeader freshHeader;
    TChannels freshChannels{};
    FreshLayout(freshHeader, freshChannels);
    if (header.NumChannels != freshHeader.NumChannels ||
        header.NumSamples != freshHeader.NumSamples)
        return refuse("its records hold " + std::to_string(header.NumChannels) + " channel(s) of " +
                      std::to_string(header.NumSamples) + " samples; only records of " +
                      std::to_string(freshHeader.NumChannels) + " channel of " +
                      std::to_string(freshHeader.NumSamples) + " samples can be loaded.");
    const RecordCount& counted = opened->count;
    if (!counted.refusal.empty())
        return refuse(counted.refusal);
    const int32_t count = which == RecordsToLoad::WholeRecords
                              ? WholeRecords(header, std::max<int64_t>(opened->length, 0))
                              : counted.usable;
    std::string shortfall;
    if (!counted.shortfall.empty())
        shortfall =
            " " + name + ": " + counted.shortfall + "; " + std::to_string(count) + " loaded. ";

    for (const std::string& text : headerMessages)
        Warn(sink, text);
    if (!shortfall.empty())
        Warn(sink, shortfall);

    if (startFresh && !startFresh())
        return notLoaded;
    // The comment line comes back with the records, so the next save keeps it.
    workHeader.IdentLine = header.IdentLine;
    workHeader.SaveHeader = true;

    // The experiment keeps the file's channel calibration.
    for (int k = 0; k < header.NumChannels; ++k) {
        const TChannel& from = fileChannels[static_cast<size_t>(k)];
        TChannel& to = channels[static_cast<size_t>(k)];
        to.Units = from.Units;
        to.Name = from.Name;
        to.CalibrationFactor = from.CalibrationFactor;
        to.Gain = from.Gain;
        to.ADCZero = from.ADCZero;
        to.YR = from.YR;
        to.ChannelOffset = from.ChannelOffset;
    }

    return LoadSource{std::move(*opened), count};
}

int32_t CopyLoadedRecords(LoadSource& source, TFileHeader& workHeader, TChannels& channels,
                          TAnalysisBlock& block, std::span<int16_t> samples,
                          const WarningSink& sink, const CopyProgress& progress,
                          uint64_t* fingerprint) {
    RecordsFingerprint print;
    const CopyOutcome copy = CopyRecords(source.file.header, workHeader, source.count, channels,
                                         block, samples, sink, progress, &print);
    if (fingerprint != nullptr)
        *fingerprint = print.Value(copy.copied);
    if (!copy.failure.empty())
        Warn(sink, " " + source.file.header.FileName + ": " + copy.failure + " " +
                       std::to_string(copy.copied) + " records loaded. ");
    return copy.copied;
}

FileResultOf<int32_t> LoadExperiment(const fs::path& path, TFileHeader& workHeader,
                                     TChannels& channels, TAnalysisBlock& block,
                                     std::span<int16_t> samples, const WarningSink& sink,
                                     const std::function<bool()>& startFresh, RecordsToLoad which,
                                     uint64_t* fingerprint) {
    FileResultOf<LoadSource> source =
        PrepareLoad(path, workHeader, channels, sink, startFresh, which);
    if (!source)
        return Unexpected(std::move(source.error()));
    workHeader.NumRecords =
        CopyLoadedRecords(*source, workHeader, channels, block, samples, sink, {}, fingerprint);
    return workHeader.NumRecords;
}

} // namespace tav
