// kestrom-mutate: the adversary of stored fields. For every stored numeric
// field and array count of a bundle (StoredFields.h), each hostile value in
// turn is written over the field in a copy of the bundle, which the player
// then plays headless for a few frames in a child process. A case is
// (seed, index): seed 0 walks the pairs of (field, value) in their order,
// any other seed in its own shuffled order; --case replays exactly one.
// Pair cases (--pairs; StoredFieldPairs.h) are numbered apart: a count of
// an object at its largest accepted value together with another field of
// the object at one of its values.
//
// The oracle knows no fault in advance: the child died by a signal or
// printed a sanitizer report, it ran past the processor-time budget or
// hung, or its resident
// memory went past the memory budget over the unmutated bundle's peak (the
// parent watches it and ends it there, so a runaway case never takes the
// machine), or a value it took without a word reads back other than stored
// (StoredFieldReadBack.h). An error logged and a clean exit is what a
// damaged file should give. Every finding prints (seed, index), the class, the field and value.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataTool/DataToolClasses.h"
#include "Tools/StoredFieldMutator/StoredFieldEdges.h"
#include "Tools/StoredFieldMutator/StoredFieldPairs.h"
#include "Tools/StoredFieldMutator/StoredFieldReadBack.h"
#include "Tools/StoredFieldMutator/StoredFieldShapes.h"
#include "Tools/StoredFieldMutator/StoredFields.h"

namespace fs = std::filesystem;

namespace
{

// ---- Budgets: the same numbers the engine keeps at its choke points ------------------

// Memory a case may take over the unmutated bundle's peak.
const long kMemoryBudgetKB = 64 * 1024;
// Processor time a case may take over the unmutated bundle's run (processor
// time, not the clock's): 2 s, or half the run where that is more. A loaded
// machine stretches processor time too, if less than the clock's (its
// caches, the runtime's and the collector's waiting threads): under ASan on
// a busy machine a harmless case (a camera's target naming no file) took
// 30% over its baseline of 7.2 s.
const double kTimeBudgetSeconds = 2.0;
const double kTimeBudgetShareOfBaseline = 0.5;
// A case still running this long after five times the unmutated run's wall
// time hangs. Generous on purpose: a loop that runs away takes processor time
// and meets the budget above; this one only catches a case that waits for
// ever, and must not mistake a machine busy with others for one. So the hang
// clock counts only the time the child was not held back by the machine:
// a stretch in which its threads together waited for a processor a quarter
// of the time or more (the scheduler's run delay) does not count. A child
// at a low priority on a loaded machine sat runnable for minutes with no
// processor at all; one that waits for ever sleeps and waits for none.
const double kHangSeconds = 60.0;
const double kHangClockStep = 0.5;     // seconds between looks at the run delay
const double kHeldBackShare = 0.25;
// The software rasterizer's threads stand in for the device's graphics
// processor: their time is the cost of the picture (16,250 particles, the
// most an emitter holds, took 2 s of it), not of the engine, and is kept
// apart, with a budget of its own over the unmutated run's.
const char kRasterizerThreadPrefix[] = "llvmpipe";
const double kRasterizerBudgetSeconds = 10.0;
// What the managed runtime prints when a script recursed until the stack
// ran out: it ends the player, which may still exit with status 0.
const char kRuntimeStackOverflow[] = "Stack overflow";
// A shape that adds bytes to its file may cost more for each byte it adds:
// as much memory, and processor time, as one element of a valid file costs
// at most (a game object of one component, twelve bytes in its list and a
// few hundred in the engine; a manager's copy, some forty bytes stored and
// 14 KB made; a component's load and wake-up).
const long kMemoryBytesPerInputByte = 512;
const double kSecondsPerInputByte = 4e-6;
// The processor time of the unmutated run of a plain build that those
// figures were measured beside: a slower run (a sanitizer's) multiplies an
// element's cost as it does the run's.
const double kPlainBaselineSeconds = 2.5;
// Its cost per element must not grow with its size: played at a tenth of its
// size too, what the whole costs over the unmutated run may be at most this
// many times ten times what the tenth costs, once the whole's cost is past
// the floor (below it the machine's noise is the measure: the floor is what
// any case may take over the unmutated run, kTimeBudgetSeconds or its share
// of the run). Processor time adds up, so a tenth costs at least a tenth of
// the floor; a peak does not (a tenth's objects may fit under the unmutated
// run's peak, made at another moment), so a tenth's memory counts as the
// whole floor at least.
const double kCostPerElementGrowth = 2.0;
const long kScaleFloorKB = 16 * 1024;
// An edge case's search plays at most this many values (StoredFieldEdges.h):
// a climb by powers of four of a 32-bit field (16 values; a float's by
// powers of sixteen, 32), the round values and the rest between two of them
// halved to one apart, and three or four values far past the edge.
const int kEdgeProbes = 40;
// A read back of one object, in a child of the tool, that takes longer than
// this is given up (the play has judged the same read's time already).
const int kReadBackMilliseconds = 60 * 1000;
// Frames the player plays, unless --frames says otherwise.
const int kFrames = 5;

// Which fields a run's cases may change: "Class.path" prefixes (a script
// component's class or its engine class) left out, or the only ones taken,
// and the files.
struct FieldFilter
{
    std::vector<std::string> skips, only, files;
};

struct Options
{
    std::string bundle, player, work;
    uint64_t fromSeed = 1, seeds = 1;
    uint64_t cases = std::numeric_limits<uint64_t>::max();
    uint64_t firstIndex = 0;
    bool replay = false, list = false;
    bool pairs = false;          // the cases are pair cases
    bool shapes = false;         // the cases are shape cases
    bool edges = false;          // the cases are edge cases
    uint64_t pairCases = 0;      // after a seed's single cases, this many of its pair cases
    uint64_t shapeCases = 0;     // and then this many of its shape cases
    uint64_t edgeCases = 0;      // and then this many of its edge cases
    uint64_t replaySeed = 0, replayIndex = 0;
    FieldFilter filter;  // the fields and files the cases change (all files when none is named)
    std::vector<std::string> edgeOnly;  // and, of those, the only ones edge cases search
    // The play: its frames, and a scripted input (taps through levels) the player replays.
    int frames = kFrames;
    std::string input;
};

struct Value
{
    const char* name;
    double number;  // written in the field's own type, saturated to its range
    bool countOfBytesAfter = false;  // the largest count the reader accepts
    bool asFloat = false;            // a word's value written as a float
};

std::vector<Value> ValuesFor(const StoredField& field)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Value> values = {{"0", 0}, {"-1", -1}, {"1", 1}, {"largest", inf}, {"smallest", -inf}};
    if (field.byteSize >= 4)
    {
        values.push_back({"2^31-1", 2147483647.0});
        values.push_back({"1e9", 1e9});
    }
    if (field.kind == StoredKind::Float || field.kind == StoredKind::Double)
    {
        values.push_back({"1e38", 1e38});
        values.push_back({"NaN", std::nan("")});
        values.push_back({"+inf", inf, false});
        values.push_back({"-inf", -inf, false});
    }
    if (field.kind == StoredKind::Word)
    {
        values.push_back({"float -1", -1, false, true});
        values.push_back({"float 1e9", 1e9, false, true});
        values.push_back({"float 1e38", 1e38, false, true});
        values.push_back({"float NaN", std::nan(""), false, true});
        values.push_back({"float +inf", inf, false, true});
        values.push_back({"float -inf", -inf, false, true});
    }
    if (field.kind == StoredKind::Count || (field.kind != StoredKind::Float && field.byteSize == 4))
        values.push_back({"largest accepted", 0, true});
    return values;
}

// The value's bytes in the field's type: integers saturate to the type's range
// ("largest" and "smallest" are its ends); floats take infinities only when named.
std::vector<uint8_t> EncodeValue(const StoredField& field, const Value& value)
{
    std::vector<uint8_t> bytes(field.byteSize);
    double number = value.countOfBytesAfter ? double(field.bytesAfter) : value.number;
    if (field.kind == StoredKind::Float || value.asFloat)
    {
        float f = std::isinf(number) && std::strcmp(value.name, "largest") == 0    ? std::numeric_limits<float>::max()
                  : std::isinf(number) && std::strcmp(value.name, "smallest") == 0 ? std::numeric_limits<float>::lowest()
                                                                                   : float(number);
        std::memcpy(bytes.data(), &f, 4);
        return bytes;
    }
    if (field.kind == StoredKind::Double)
    {
        double d = std::isinf(number) && std::strcmp(value.name, "largest") == 0    ? std::numeric_limits<double>::max()
                   : std::isinf(number) && std::strcmp(value.name, "smallest") == 0 ? std::numeric_limits<double>::lowest()
                                                                                    : number;
        std::memcpy(bytes.data(), &d, 8);
        return bytes;
    }
    const int bits = field.byteSize * 8;
    const bool isSigned = field.kind != StoredKind::UnsignedInt;
    const long double low = isSigned ? -std::ldexp(1.0L, bits - 1) : 0.0L;
    const long double high = isSigned ? std::ldexp(1.0L, bits - 1) - 1 : std::ldexp(1.0L, bits) - 1;
    long double clamped = std::max(low, std::min(high, (long double)number));
    uint64_t raw = isSigned ? uint64_t(int64_t(clamped)) : uint64_t(clamped);
    for (int i = 0; i < field.byteSize; ++i)
        bytes[i] = uint8_t(raw >> (8 * i));
    return bytes;
}

// The value a count takes in a pair: the largest the reader accepts.
size_t CountValueIndex(const StoredField& field)
{
    const std::vector<Value> values = ValuesFor(field);
    for (size_t v = 0; v < values.size(); ++v)
        if (values[v].countOfBytesAfter)
            return v;
    return 3; // "largest": the type's largest
}

const size_t kNoField = SIZE_MAX;

struct Case
{
    size_t field;
    size_t value;
    size_t partner = kNoField;  // a pair case's second field
    size_t partnerValue = 0;
};

bool NamedBy(const StoredField& field, const std::vector<std::string>& prefixes)
{
    const std::string name = field.className + "." + field.path;
    const std::string script = field.scriptClass + "." + field.path;
    for (const std::string& prefix : prefixes)
        if (name.compare(0, prefix.size(), prefix) == 0 ||
            (!field.scriptClass.empty() && script.compare(0, prefix.size(), prefix) == 0))
            return true;
    return false;
}

// A shape case by the class it reaches.
bool IsSkipped(const ShapeCase& shape, const FieldFilter& filter)
{
    const auto names = [&](const std::vector<std::string>& prefixes) {
        return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
            return shape.className.compare(0, prefix.size(), prefix) == 0;
        });
    };
    return names(filter.skips) || (!filter.only.empty() && !names(filter.only));
}

bool IsSkipped(const StoredField& field, const FieldFilter& filter)
{
    if (NamedBy(field, filter.skips) || (!filter.only.empty() && !NamedBy(field, filter.only)))
        return true;
    return !filter.files.empty() && std::find(filter.files.begin(), filter.files.end(), field.file) == filter.files.end();
}

// Objects of one layout share their fields' meaning: a script component's
// script, or, for objects no tree describes and no script names, the object.
std::string LayoutOf(const StoredField& field)
{
    const bool undescribed = field.group.empty() && field.path.compare(0, 5, "[word") == 0;
    return undescribed ? field.file + "#" + std::to_string(field.objectID) : field.group;
}

// Each class's cases apart, then the classes taken in turn, so that the
// first cases of any seed already reach every class; the seed shuffles both.
std::vector<Case> ClassesInTurn(std::map<std::string, std::vector<Case>>& byClass, std::mt19937_64& random,
                                uint64_t seed)
{
    std::vector<std::vector<Case>> classes;
    for (auto& [name, cases] : byClass)
        classes.push_back(std::move(cases));
    return TakeInTurn(std::move(classes), random, seed);
}

// Every (class, field path, layout) not skipped once, in the order of that
// key: the index of one of its occurrences, the objects taken in turn by seed.
std::vector<size_t> OneOccurrencePerField(const std::vector<StoredField>& fields, const FieldFilter& filter,
                                          uint64_t seed)
{
    std::map<std::string, std::vector<size_t>> byKey;
    for (size_t i = 0; i < fields.size(); ++i)
        if (!IsSkipped(fields[i], filter))
            byKey[fields[i].className + "." + fields[i].path + " " + LayoutOf(fields[i])].push_back(i);
    std::vector<size_t> chosen;
    for (const auto& [key, occurrences] : byKey)
        chosen.push_back(occurrences[seed % occurrences.size()]);
    return chosen;
}

// The axes: every (class, field path, layout) once, its objects taken in
// turn by seed, times every value of its kind, the classes in turn.
std::vector<Case> AllSingleCases(const std::vector<StoredField>& fields, const FieldFilter& filter, uint64_t seed)
{
    std::map<std::string, std::vector<Case>> byClass;
    for (const size_t field : OneOccurrencePerField(fields, filter, seed))
        for (size_t v = 0; v < ValuesFor(fields[field]).size(); ++v)
            byClass[fields[field].className].push_back({field, v});
    std::mt19937_64 random(seed);
    return ClassesInTurn(byClass, random, seed);
}

// Pair cases: one object of each (class, layout), taken in turn by seed;
// each count of it at its largest accepted value with each partner at each
// of its values. Tier by tier (StoredFieldPairs.h), the classes in turn
// within a tier, so a short run tries the likely pairs of every class first.
const int kTiers = 3;

// tierSizes, when given, receives the cases of each tier.
std::vector<Case> AllPairCases(const std::vector<StoredField>& fields, const FieldFilter& filter, uint64_t seed,
                               size_t* tierSizes = nullptr)
{
    // Each object's fields are together: [first, end) ranges by layout.
    std::map<std::string, std::vector<std::pair<size_t, size_t>>> objectsByLayout;
    for (size_t first = 0; first < fields.size();)
    {
        size_t end = first;
        while (end < fields.size() && fields[end].file == fields[first].file &&
               fields[end].objectID == fields[first].objectID)
            ++end;
        if (!IsSkipped(fields[first], filter))
            objectsByLayout[fields[first].className + " " + LayoutOf(fields[first])].push_back({first, end});
        first = end;
    }
    std::map<std::string, std::vector<Case>> byClass[kTiers];
    for (const auto& [layout, objects] : objectsByLayout)
    {
        const auto [first, end] = objects[seed % objects.size()];
        for (const StoredFieldPair& pair : PairsOfObject(fields, first, end))
        {
            const StoredField& partner = fields[pair.partner];
            if (IsSkipped(fields[pair.count], filter) || IsSkipped(partner, filter))
                continue;
            const size_t countValue = CountValueIndex(fields[pair.count]);
            for (size_t v = 0; v < ValuesFor(partner).size(); ++v)
                byClass[pair.tier][partner.className].push_back({pair.count, countValue, pair.partner, v});
        }
    }
    std::mt19937_64 random(seed);
    std::vector<Case> all;
    for (int tier = 0; tier < kTiers; ++tier)
    {
        const std::vector<Case> cases = ClassesInTurn(byClass[tier], random, seed);
        all.insert(all.end(), cases.begin(), cases.end());
        if (tierSizes != nullptr)
            tierSizes[tier] = cases.size();
    }
    return all;
}

std::vector<Case> AllCases(const std::vector<StoredField>& fields, const Options& options, uint64_t seed, bool pairs)
{
    return pairs ? AllPairCases(fields, options.filter, seed) : AllSingleCases(fields, options.filter, seed);
}

// The products of the edges axis: for each (class, field path, layout)
// held by more than one object of a file, the largest side searched with
// the value in all of them together (a word as an integer), the classes in
// turn.
std::vector<EdgeCase> ProductEdgeCases(const std::vector<StoredField>& fields, const FieldFilter& filter,
                                       uint64_t seed)
{
    std::map<std::string, std::vector<size_t>> byFileField;
    for (size_t i = 0; i < fields.size(); ++i)
        if (!IsSkipped(fields[i], filter))
            byFileField[fields[i].file + " " + fields[i].className + "." + fields[i].path + " " + LayoutOf(fields[i])]
                .push_back(i);
    std::map<std::string, std::vector<EdgeCase>> byClass;
    for (const auto& [key, occurrences] : byFileField)
    {
        if (occurrences.size() < 2)
            continue;
        const StoredField& field = fields[occurrences.front()];
        EdgeCase product{occurrences.front(), EdgeSide::Largest, false};
        product.alike.assign(occurrences.begin() + 1, occurrences.end());
        byClass[field.scriptClass.empty() ? field.className : field.scriptClass].push_back(product);
    }
    std::vector<std::vector<EdgeCase>> classes;
    for (auto& [name, cases] : byClass)
        classes.push_back(std::move(cases));
    std::mt19937_64 random(seed + 1);
    return TakeInTurn(std::move(classes), random, seed);
}

// Edge cases: every (class, field path, layout) once, its objects taken in
// turn by seed, the classes (a script component's by its script) in turn;
// each field's largest side first (where the work a value makes grows),
// then its smallest, a script's word searched as an integer and then as a
// float; and the products (ProductEdgeCases) in turn with them.
std::vector<EdgeCase> AllEdgeCases(const std::vector<StoredField>& fields, const FieldFilter& filter, uint64_t seed)
{
    std::map<std::string, std::vector<size_t>> byClass;
    for (const size_t chosen : OneOccurrencePerField(fields, filter, seed))
    {
        const StoredField& field = fields[chosen];
        byClass[field.scriptClass.empty() ? field.className : field.scriptClass].push_back(chosen);
    }
    std::vector<std::vector<size_t>> classes;
    for (auto& [name, chosen] : byClass)
        classes.push_back(std::move(chosen));
    std::mt19937_64 random(seed);
    std::vector<EdgeCase> cases;
    for (const size_t field : TakeInTurn(std::move(classes), random, seed))
        for (const EdgeSide side : {EdgeSide::Largest, EdgeSide::Smallest})
        {
            cases.push_back({field, side, false});
            if (fields[field].kind == StoredKind::Word)
                cases.push_back({field, side, true});
        }
    // The two axes in turn, so a short run draws both.
    std::mt19937_64 unused(0);
    return TakeInTurn<EdgeCase>({cases, ProductEdgeCases(fields, filter, seed)}, unused, 0);
}

// ---- Children ---------------------------------------------------------------------------

struct Outcome
{
    bool ran = false;
    long peakKB = 0;
    double seconds = 0;     // processor time, user and system, the rasterizer's left out
    double rasterizerSeconds = 0;
    double wallSeconds = 0;
    std::string finding;  // empty: within budget
    int exitCode = -1;    // the player's, when it exited
    std::vector<std::string> messages;  // what its log says (MessagesOfLog)
};

// A file of a live process's /proc folder, whole, or empty once the process
// or thread is gone. Read with read(2): a read that fails because the task
// exited between the open and the read would throw out of a file stream's
// buffer iterator.
std::string ReadLiveFile(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, size_t(got));
    close(fd);
    return got < 0 ? std::string() : text;
}

// A figure of the process's status, in KB ("VmRSS", "VmHWM"); 0 once it is gone.
long StatusKB(pid_t pid, const char* name)
{
    const std::string status = ReadLiveFile("/proc/" + std::to_string(pid) + "/status");
    const std::string key = std::string("\n") + name + ":";
    const size_t at = status.find(key);
    return at == std::string::npos ? 0 : std::atol(status.c_str() + at + key.size());
}

long ResidentKB(pid_t pid)
{
    return StatusKB(pid, "VmRSS");
}

// The entries of a folder of a live process (its threads, its open files),
// which come and go while they are read: an entry that goes is passed over,
// never thrown (a range-for over a directory iterator throws on a failed step).
std::vector<fs::path> EntriesOf(const std::string& folder)
{
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
        entries.push_back(it->path());
    return entries;
}

// Processor seconds the live process (or thread: its task's stat) has taken.
double ProcessorSecondsFromStat(const std::string& path)
{
    const std::string text = ReadLiveFile(path);
    const size_t end = text.rfind(')');
    if (end == std::string::npos)
        return 0;
    // After the command's closing parenthesis: state is field 3, utime 14, stime 15.
    std::vector<std::string> fields;
    size_t at = end + 2;
    while (at < text.size() && fields.size() < 13)
    {
        const size_t next = text.find(' ', at);
        fields.push_back(text.substr(at, next - at));
        at = next == std::string::npos ? text.size() : next + 1;
    }
    if (fields.size() < 13)
        return 0;
    return double(std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str())) / double(sysconf(_SC_CLK_TCK));
}

double ProcessorSeconds(pid_t pid)
{
    return ProcessorSecondsFromStat("/proc/" + std::to_string(pid) + "/stat");
}

// The processor time of the live child's rasterizer threads, as last seen
// (a thread's time only grows; what it takes after the last look counts as
// the engine's).
class RasterizerTime
{
public:
    void Look(pid_t pid)
    {
        for (const fs::path& task : EntriesOf("/proc/" + std::to_string(pid) + "/task"))
        {
            const std::string name = ReadLiveFile((task / "comm").string());
            if (name.compare(0, sizeof(kRasterizerThreadPrefix) - 1, kRasterizerThreadPrefix) != 0)
                continue;
            double& seen = m_ByThread[task.filename().string()];
            seen = std::max(seen, ProcessorSecondsFromStat((task / "stat").string()));
        }
    }

    double Seconds() const
    {
        double total = 0;
        for (const auto& [thread, seconds] : m_ByThread)
            total += seconds;
        return total;
    }

private:
    std::map<std::string, double> m_ByThread;
};

double ProcessorSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Seconds the live process's threads have waited, together, for a processor.
double RunDelaySeconds(pid_t pid)
{
    double total = 0;
    for (const fs::path& task : EntriesOf("/proc/" + std::to_string(pid) + "/task"))
    {
        unsigned long long onProcessor = 0, waiting = 0;
        if (std::sscanf(ReadLiveFile((task / "schedstat").string()).c_str(), "%llu %llu", &onProcessor, &waiting) == 2)
            total += double(waiting) * 1e-9;
    }
    return total;
}

// The wall time a live child has spent on its own: stretches in which the
// machine held it back do not count (see kHeldBackShare).
class HangClock
{
public:
    explicit HangClock(pid_t child) : m_Child(child), m_LastDelay(RunDelaySeconds(child)) {}

    double Seconds(double elapsed)
    {
        const double step = elapsed - m_LastLook;
        if (step < kHangClockStep)
            return m_Counted;
        const double delay = RunDelaySeconds(m_Child);
        if (delay - m_LastDelay < kHeldBackShare * step)
            m_Counted += step;
        m_LastDelay = delay;
        m_LastLook = elapsed;
        return m_Counted;
    }

private:
    pid_t m_Child;
    double m_LastDelay;
    double m_LastLook = 0;
    double m_Counted = 0;
};

// A bundle folder of links to the original, whose Data files can be replaced one at a time.
std::string MakeLinkedBundle(const std::string& bundle, const std::string& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder + "/Data");
    for (const fs::directory_entry& entry : fs::directory_iterator(bundle))
        if (entry.path().filename() != "Data")
            fs::create_symlink(fs::absolute(entry.path()), folder + "/" + entry.path().filename().string());
    for (const fs::directory_entry& entry : fs::directory_iterator(bundle + "/Data"))
        fs::create_symlink(fs::absolute(entry.path()), folder + "/Data/" + entry.path().filename().string());
    return folder;
}

// The names of the files of folder the live process holds open.
void CollectOpenFiles(pid_t pid, const std::string& folder, std::set<std::string>& names)
{
    std::error_code error;
    for (const fs::path& entry : EntriesOf("/proc/" + std::to_string(pid) + "/fd"))
    {
        const fs::path target = fs::read_symlink(entry, error);
        if (!error && target.parent_path() == folder)
            names.insert(target.filename().string());
    }
}

// openedFiles, when given, collects the Data files the player opens.
Outcome Play(const Options& options, const std::string& bundle, const std::string& log, long memoryLimitKB,
             double timeLimit, double hangLimit, double rasterizerLimit, std::set<std::string>* openedFiles = nullptr)
{
    Outcome outcome;
    const std::string defaults = bundle + "-defaults";
    fs::remove_all(defaults);
    fs::create_directories(defaults);
    const auto start = std::chrono::steady_clock::now();
    // The child's figures count from its exec: until then it is a copy of
    // this process, whose memory is not the player's. A pipe closed by the
    // exec tells when that is.
    int execed[2] = {-1, -1};
    if (pipe2(execed, O_CLOEXEC) != 0)
        return outcome;
    const pid_t child = fork();
    if (child == 0)
    {
        close(execed[0]);
        const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, 1);
        dup2(file, 2);
        setenv("ALSOFT_DRIVERS", "null", 1);
        const std::string frames = std::to_string(options.frames);
        std::vector<const char*> arguments = {options.player.c_str(), "--headless", "--frames", frames.c_str(),
                                              "--bundle", bundle.c_str(), "--user-defaults", defaults.c_str()};
        if (!options.input.empty())
            arguments.insert(arguments.end(), {"--input", options.input.c_str()});
        arguments.push_back(nullptr);
        execv(options.player.c_str(), const_cast<char* const*>(arguments.data()));
        _exit(127);
    }
    close(execed[1]);
    char ignored = 0;
    while (child > 0 && read(execed[0], &ignored, 1) < 0 && errno == EINTR)
    {
    }
    close(execed[0]);
    if (child < 0)
        return outcome;
    outcome.ran = true;
    // The peak of the player's own image (its rusage peak would count the
    // copy of this process it was before the exec).
    long peakKB = 0;
    int status = 0;
    rusage usage = {};
    std::string stopped;
    HangClock hangClock(child);
    RasterizerTime rasterizer;
    double lastRasterizerLook = -1;
    for (;;)
    {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child)
            break;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long resident = ResidentKB(child);
        peakKB = std::max({peakKB, resident, StatusKB(child, "VmHWM")});
        if (elapsed - lastRasterizerLook >= 0.1)
        {
            rasterizer.Look(child);
            lastRasterizerLook = elapsed;
        }
        if (openedFiles != nullptr)
            CollectOpenFiles(child, fs::canonical(options.bundle + "/Data").string(), *openedFiles);
        if (resident > memoryLimitKB)
            stopped = "memory past the budget (" + std::to_string(resident / 1024) + " MB resident)";
        else if (ProcessorSeconds(child) - rasterizer.Seconds() > timeLimit)
            stopped = "processor time past the budget";
        else if (rasterizer.Seconds() > rasterizerLimit)
            stopped = "rasterizer time past its budget";
        else if (hangClock.Seconds(elapsed) > hangLimit)
            stopped = "hangs (still running after " + std::to_string(int(elapsed)) + " s, " +
                      std::to_string(int(hangClock.Seconds(elapsed))) + " s of them not held back by the machine)";
        if (!stopped.empty())
        {
            kill(child, SIGKILL);
            wait4(child, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outcome.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.rasterizerSeconds = rasterizer.Seconds();
    outcome.seconds = ProcessorSeconds(usage) - outcome.rasterizerSeconds;
    outcome.peakKB = peakKB;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string text;
    std::ifstream in(log);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    outcome.messages = MessagesOfLog(text);
    if (!stopped.empty())
        outcome.finding = stopped;
    else if (WIFSIGNALED(status))
        outcome.finding = "died by signal " + std::to_string(WTERMSIG(status));
    else if (text.find("Sanitizer") != std::string::npos || text.find("runtime error:") != std::string::npos)
        outcome.finding = "sanitizer report";
    else if (text.find(kRuntimeStackOverflow) != std::string::npos)
        outcome.finding = "the managed runtime's stack overflow (exit status " + std::to_string(outcome.exitCode) + ")";
    else if (outcome.peakKB > memoryLimitKB)
        outcome.finding = "memory past the budget (" + std::to_string(outcome.peakKB / 1024) + " MB peak)";
    else if (outcome.seconds > timeLimit)
        outcome.finding = "processor time past the budget";
    else if (outcome.rasterizerSeconds > rasterizerLimit)
        outcome.finding = "rasterizer time past its budget";
    fs::remove_all(defaults);
    return outcome;
}

// ---- One case ---------------------------------------------------------------------------

// What the read-back oracle learnt of a field from the unmutated file.
struct ReadBackKnowledge
{
    bool reads = false;  // its stored value reads back as stored
    bool flag = false;   // a byte read as true from any value but zero
};

struct Run
{
    Options options;
    StoredInventory inventory;
    std::map<std::string, std::string> originals;  // file name -> bytes
    long memoryLimitKB = 0, baselineKB = 0;
    double timeLimit = 0, hangLimit = 0, rasterizerLimit = 0, baselineSeconds = 0;
    std::set<std::string> baselineMessages;  // what the unmutated plays log
    std::map<size_t, ReadBackKnowledge> readsBack;  // by field
    long largestKB = 0;
    double longest = 0;
    uint64_t casesRun = 0, findings = 0;
};

std::string Describe(const StoredField& field, const Value& value)
{
    char text[512];
    const std::string script = field.scriptClass.empty() ? std::string() : " " + field.scriptClass;
    std::snprintf(text, sizeof text, "%s object %d (%s%s) %s = %s", field.file.c_str(), field.objectID,
                  field.className.c_str(), script.c_str(), field.path.c_str(), value.name);
    return text;
}

std::string Describe(const Run& run, const Case& mutation)
{
    const StoredField& field = run.inventory.fields[mutation.field];
    std::string text = Describe(field, ValuesFor(field)[mutation.value]);
    if (mutation.partner != kNoField)
    {
        const StoredField& partner = run.inventory.fields[mutation.partner];
        text += " with " + partner.path + " = " + ValuesFor(partner)[mutation.partnerValue].name;
    }
    return text;
}

void WriteValue(std::string& bytes, const StoredField& field, size_t valueIndex)
{
    const std::vector<uint8_t> encoded = EncodeValue(field, ValuesFor(field)[valueIndex]);
    std::copy(encoded.begin(), encoded.end(), bytes.begin() + field.position);
}

enum class CaseKind
{
    Single,
    Pair,
    Shape,
    Edge,
};

const char* KindName(CaseKind kind)
{
    return kind == CaseKind::Pair ? "pair" : kind == CaseKind::Shape ? "shape" : kind == CaseKind::Edge ? "edge" : "";
}

// Plays the bundle with the file stored as bytes and judges the outcome;
// the budgets are the run's, widened by the bytes the case added.
Outcome PlayFile(Run& run, const std::string& file, const std::string& bytes, const std::string& bundle,
                 uint64_t addedBytes = 0)
{
    const std::string target = bundle + "/Data/" + file;
    fs::remove(target);
    {
        std::ofstream out(target, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    const long memoryLimitKB = run.memoryLimitKB + long(addedBytes) * kMemoryBytesPerInputByte / 1024;
    const double slower = std::max(1.0, run.baselineSeconds / kPlainBaselineSeconds);
    const double timeLimit = run.timeLimit + double(addedBytes) * kSecondsPerInputByte * slower;
    const Outcome outcome =
        Play(run.options, bundle, bundle + ".log", memoryLimitKB, timeLimit, run.hangLimit, run.rasterizerLimit);
    fs::remove(target);
    fs::create_symlink(fs::absolute(run.options.bundle + "/Data/" + file), target);
    return outcome;
}

// Counts the case and prints its outcome with its number.
void Tally(Run& run, CaseKind kind, uint64_t seed, uint64_t index, const std::string& description,
           const Outcome& outcome, const std::string& bundle)
{
    ++run.casesRun;
    run.largestKB = std::max(run.largestKB, outcome.peakKB);
    run.longest = std::max(run.longest, outcome.seconds);
    const std::string name = kind == CaseKind::Single ? "seed" : std::string(KindName(kind)) + " seed";
    if (!outcome.finding.empty())
    {
        ++run.findings;
        const std::string prefix = kind == CaseKind::Single ? "" : std::string(KindName(kind)) + "-";
        const std::string kept = run.options.work + "/finding-" + prefix + std::to_string(seed) + "-" +
                                 std::to_string(index) + ".log";
        fs::copy_file(bundle + ".log", kept, fs::copy_options::overwrite_existing);
        std::printf("FINDING %s %" PRIu64 " index %" PRIu64 ": %s: %s (%.2f s, %ld MB peak, %.2f s rasterizing; log %s)\n",
                    name.c_str(), seed, index, description.c_str(), outcome.finding.c_str(), outcome.seconds,
                    outcome.peakKB / 1024, outcome.rasterizerSeconds, kept.c_str());
    }
    else
    {
        std::printf("%s %" PRIu64 " index %" PRIu64 ": %s: within budget (%.2f s, %ld MB peak, %.2f s rasterizing)\n",
                    name.c_str(), seed, index, description.c_str(), outcome.seconds, outcome.peakKB / 1024,
                    outcome.rasterizerSeconds);
    }
    std::fflush(stdout);
}

// ---- The read-back oracle ------------------------------------------------------------

// The consumer refused a value when its play logs what the unmutated plays
// do not: the first such message, or empty.
std::string NewMessage(const Run& run, const Outcome& outcome)
{
    for (const std::string& message : outcome.messages)
        if (run.baselineMessages.count(message) == 0)
            return message;
    return std::string();
}

// The file stored as bytes where the read-back reads it (one at a time).
std::string WriteReadBackFile(const Run& run, const std::string& file, const std::string& bytes)
{
    fs::create_directories(run.options.work + "/readback");
    const std::string path = run.options.work + "/readback/" + file;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

struct ReadBack
{
    std::optional<std::vector<uint8_t>> bytes;  // the field as read back, when it was
    bool said = false;                          // the read logged something: a refusal
};

// The field as its object reads back from the file at path, read in a
// child of the tool: a hostile value may make the read do what the play
// survived only because it was watched. The child's log tells whether the
// reader said anything of the value.
ReadBack ReadBackApart(const Run& run, const std::string& path, const StoredField& field, bool storedLayout)
{
    ReadBack result;
    const auto object = std::find_if(run.inventory.objects.begin(), run.inventory.objects.end(),
                                     [&](const StoredObject& o) { return o.file == field.file && o.objectID == field.objectID; });
    const std::string log = run.options.work + "/readback/read.log";
    int channel[2] = {-1, -1};
    if (object == run.inventory.objects.end() || pipe2(channel, O_CLOEXEC) != 0)
        return result;
    // What this process has yet to print is not the child's to say.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        const int said = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(said, 1);
        dup2(said, 2);
        const std::optional<std::vector<uint8_t>> bytes = ReadBackField(path, field, *object, storedLayout);
        std::fflush(nullptr);
        if (bytes.has_value() && write(channel[1], bytes->data(), bytes->size()) != ssize_t(bytes->size()))
            _exit(1);
        _exit(bytes.has_value() ? 0 : 1);
    }
    close(channel[1]);
    std::vector<uint8_t> bytes(size_t(field.byteSize));
    size_t got = 0;
    pollfd ready = {channel[0], POLLIN, 0};
    while (child > 0 && got < bytes.size() && poll(&ready, 1, kReadBackMilliseconds) > 0)
    {
        const ssize_t n = read(channel[0], bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(channel[0]);
    if (child < 0)
        return result;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::error_code error;
    result.said = fs::file_size(log, error) > 0 && !error;
    if (got == bytes.size())
        result.bytes = bytes;
    return result;
}

std::vector<uint8_t> BytesAt(const std::string& file, const StoredField& field)
{
    return std::vector<uint8_t>(file.begin() + long(field.position), file.begin() + long(field.position) + field.byteSize);
}

// A field's stored bytes as a value, infinities and NaN as such.
std::string ValueText(const StoredField& field, const std::vector<uint8_t>& bytes)
{
    char text[64];
    if (field.kind == StoredKind::Float || field.kind == StoredKind::Double)
    {
        float narrow = 0;
        double wide = 0;
        if (field.kind == StoredKind::Float)
            std::memcpy(&narrow, bytes.data(), 4);
        else
            std::memcpy(&wide, bytes.data(), 8);
        std::snprintf(text, sizeof text, "%.9g", field.kind == StoredKind::Float ? double(narrow) : wide);
        return text;
    }
    StoredField atStart = field;
    atStart.position = 0;
    std::snprintf(text, sizeof text, "%.0f", StoredValueOf(atStart, std::string(bytes.begin(), bytes.end()), false));
    return text;
}

// The field's value in the original file changed to value, read back (in
// the layout the change gives).
ReadBack ReadBackWith(Run& run, const StoredField& field, const std::vector<uint8_t>& value)
{
    std::string changed = run.originals[field.file];
    std::copy(value.begin(), value.end(), changed.begin() + long(field.position));
    return ReadBackApart(run, WriteReadBackFile(run, field.file, changed), field, false);
}

// A value next to the stored one: one more, or one less at the type's end;
// a flag's other value.
std::vector<uint8_t> NeighbourOf(const Run& run, const StoredField& field)
{
    const std::vector<uint8_t> stored = BytesAt(run.originals.at(field.file), field);
    if (field.boolean)
        return std::vector<uint8_t>(stored.size(), std::all_of(stored.begin(), stored.end(), [](uint8_t b) { return b == 0; }));
    const double value = StoredValueOf(field, run.originals.at(field.file), false);
    const std::vector<uint8_t> more = EncodeEdgeValue(field, value + 1, false);
    return more != stored ? more : EncodeEdgeValue(field, value - 1, false);
}

// Whether the field is judged by reading back, and how it is compared,
// learnt from the unmutated file: its stored value must read back as
// stored, in the stored layout (a class whose stream is not its written
// form, pixels in a resource image or a script's fields, says nothing by
// reading back), and a value next to it must too (a field the load does not
// keep, a compressed record of a mesh that is not compressed, reads back as
// nothing whatever it holds). A byte that reads a stored 2 back as 1 is a
// flag, true from any byte but zero, whatever its stored type's name (a
// component's m_Enabled is UInt8).
bool ReadsBack(Run& run, size_t index, StoredField& compared)
{
    compared = run.inventory.fields[index];
    const auto known = run.readsBack.find(index);
    if (known != run.readsBack.end())
    {
        compared.boolean = compared.boolean || known->second.flag;
        return known->second.reads;
    }
    ReadBackKnowledge& knowledge = run.readsBack[index];
    const ReadBack read = ReadBackApart(run, run.options.bundle + "/Data/" + compared.file, compared, true);
    if (read.said || !read.bytes.has_value() ||
        !SameStoredValue(compared, BytesAt(run.originals[compared.file], compared), *read.bytes))
        return knowledge.reads = false;
    if (compared.byteSize == 1 && !compared.boolean)
    {
        const ReadBack two = ReadBackWith(run, compared, {2});
        knowledge.flag = compared.boolean = two.bytes.has_value() && *two.bytes == std::vector<uint8_t>{1};
    }
    const std::vector<uint8_t> neighbour = NeighbourOf(run, compared);
    const ReadBack next = ReadBackWith(run, compared, neighbour);
    return knowledge.reads = !next.said && next.bytes.has_value() && SameStoredValue(compared, neighbour, *next.bytes);
}

// A play that took the case's values without a word must have read them as
// they were stored (bytes: the case's file); empty when it did, or the play
// or the read said something, or the play is already a finding. A count
// that moves what follows it is read another way, which the reader tells of.
std::string ReadBackFinding(Run& run, const std::string& bytes, const std::vector<size_t>& changed,
                            const Outcome& outcome)
{
    if (!outcome.finding.empty() || !NewMessage(run, outcome).empty())
        return std::string();
    // Learnt first: learning writes its own files where the case's is read.
    std::vector<StoredField> judged;
    for (const size_t index : changed)
    {
        StoredField field;
        if (ReadsBack(run, index, field))
            judged.push_back(field);
    }
    if (judged.empty())
        return std::string();
    const std::string path = WriteReadBackFile(run, judged.front().file, bytes);
    for (const StoredField& field : judged)
    {
        const std::vector<uint8_t> stored = BytesAt(bytes, field);
        const ReadBack read = ReadBackApart(run, path, field, false);
        if (read.said || (read.bytes.has_value() && SameStoredValue(field, stored, *read.bytes)))
            continue;
        if (!read.bytes.has_value())
            return "read back wrong: " + field.path + " no longer reads back, and nothing was said";
        return "read back wrong: " + field.path + " stored " + ValueText(field, stored) + ", read back " +
               ValueText(field, *read.bytes) + ", and nothing was said";
    }
    return std::string();
}

// pairs: the case is a pair case (its number is among those).
bool RunCase(Run& run, uint64_t seed, uint64_t index, const std::vector<Case>& cases, bool pairs,
             const std::string& bundle)
{
    if (index >= cases.size())
        return false;
    const Case& mutation = cases[index];
    const StoredField& field = run.inventory.fields[mutation.field];
    std::string bytes = run.originals[field.file];
    WriteValue(bytes, field, mutation.value);
    std::vector<size_t> changed = {mutation.field};
    if (mutation.partner != kNoField)
    {
        WriteValue(bytes, run.inventory.fields[mutation.partner], mutation.partnerValue);
        changed.push_back(mutation.partner);
    }
    Outcome outcome = PlayFile(run, field.file, bytes, bundle);
    if (outcome.finding.empty())
        outcome.finding = ReadBackFinding(run, bytes, changed, outcome);
    Tally(run, pairs ? CaseKind::Pair : CaseKind::Single, seed, index, Describe(run, mutation), outcome, bundle);
    return true;
}

double ScaleFloorSeconds(const Run& run)
{
    return std::max(kTimeBudgetSeconds, run.baselineSeconds * kTimeBudgetShareOfBaseline);
}

// A finding when the whole shape's cost over the unmutated run grew faster
// than its size from a tenth of it.
std::string CostPerElementGrowth(const Run& run, const Outcome& whole, const Outcome& tenth)
{
    const double floorSeconds = ScaleFloorSeconds(run);
    const double wholeSeconds = whole.seconds - run.baselineSeconds;
    const double tenthSeconds = std::max(tenth.seconds - run.baselineSeconds, floorSeconds / 10);
    const long wholeKB = whole.peakKB - run.baselineKB;
    const long tenthKB = std::max(tenth.peakKB - run.baselineKB, kScaleFloorKB);
    const double most = 10 * kCostPerElementGrowth;
    char text[256] = "";
    if (wholeSeconds > floorSeconds && wholeSeconds > most * tenthSeconds)
        std::snprintf(text, sizeof text, "processor time per element grew %.0f-fold from a tenth of the shape (%.2f s over the unmutated run, a tenth %.2f s)",
                      wholeSeconds / tenthSeconds / 10, wholeSeconds, tenth.seconds - run.baselineSeconds);
    else if (wholeKB > kScaleFloorKB && double(wholeKB) > most * double(tenthKB))
        std::snprintf(text, sizeof text, "memory per element grew %.0f-fold from a tenth of the shape (%ld MB over the unmutated run, a tenth %ld MB)",
                      double(wholeKB) / double(tenthKB) / 10, wholeKB / 1024, (tenth.peakKB - run.baselineKB) / 1024);
    return text;
}

bool WritesShape(const Run& run, const ShapeCase& shape, uint32_t divisor, std::string& bytes, uint64_t& added)
{
    return ApplyShape(run.inventory, shape, run.originals.at(shape.file), run.options.bundle + "/Data/" + shape.file,
                      divisor, bytes, &added);
}

// A shape that grows its file is judged within a budget widened by the bytes
// it added and, when its whole costs something, against a tenth of it.
bool RunShapeCase(Run& run, uint64_t seed, uint64_t index, const std::vector<ShapeCase>& shapes,
                  const std::string& bundle)
{
    if (index >= shapes.size())
        return false;
    const ShapeCase& shape = shapes[index];
    std::string bytes;
    uint64_t added = 0;
    if (!WritesShape(run, shape, 1, bytes, added))
    {
        std::printf("shape seed %" PRIu64 " index %" PRIu64 ": the shape could not be written\n", seed, index);
        return true;
    }
    std::string description =
        std::string(ShapeAxisName(shape.axis)) + ": " + shape.file + " (" + shape.className + ") " + shape.what;
    if (shape.Grows())
        description += " (" + std::to_string(added) + " bytes added)";
    Outcome outcome = PlayFile(run, shape.file, bytes, bundle, added);
    const bool costsSomething = outcome.seconds - run.baselineSeconds > ScaleFloorSeconds(run) ||
                                outcome.peakKB - run.baselineKB > kScaleFloorKB;
    uint64_t tenthAdded = 0;
    if (outcome.finding.empty() && shape.Grows() && costsSomething && WritesShape(run, shape, 10, bytes, tenthAdded))
        outcome.finding = CostPerElementGrowth(run, outcome, PlayFile(run, shape.file, bytes, bundle, tenthAdded));
    Tally(run, CaseKind::Shape, seed, index, description, outcome, bundle);
    return true;
}

// An edge case searches its field's edge, each probe a play judged by the
// whole oracle: a probe past a budget is the case's finding.
bool RunEdgeCase(Run& run, uint64_t seed, uint64_t index, const std::vector<EdgeCase>& edges, const std::string& bundle)
{
    if (index >= edges.size())
        return false;
    const EdgeCase& edge = edges[index];
    const StoredField& field = run.inventory.fields[edge.field];
    Outcome last;
    std::map<double, std::string> refusals;  // a refused value's first new message
    const auto probe = [&](double value) {
        std::string bytes = run.originals[field.file];
        std::vector<size_t> changed = {edge.field};
        changed.insert(changed.end(), edge.alike.begin(), edge.alike.end());
        for (const size_t index : changed)
        {
            const std::vector<uint8_t> encoded = EncodeEdgeValue(run.inventory.fields[index], value, edge.asFloat);
            std::copy(encoded.begin(), encoded.end(), bytes.begin() + long(run.inventory.fields[index].position));
        }
        last = PlayFile(run, field.file, bytes, bundle);
        if (last.finding.empty())
            last.finding = ReadBackFinding(run, bytes, changed, last);
        if (!last.finding.empty())
            return ProbeOutcome::Finding;
        refusals[value] = NewMessage(run, last);
        return refusals[value].empty() ? ProbeOutcome::Accepted : ProbeOutcome::Refused;
    };
    const EdgeSearch search = SearchEdge(field, edge, StoredValueOf(field, run.originals[field.file], edge.asFloat),
                                         probe, kEdgeProbes);
    const std::string script = field.scriptClass.empty() ? std::string() : " " + field.scriptClass;
    const std::string description = field.file + " object " + std::to_string(field.objectID) + " (" + field.className +
                                    script + ") " + field.path + ", " +
                                    (edge.side == EdgeSide::Largest ? "largest" : "smallest") +
                                    (edge.asFloat ? " as a float" : "") +
                                    (edge.alike.empty() ? std::string()
                                                        : " in " + std::to_string(edge.alike.size() + 1) + " objects together") +
                                    ": " + DescribeEdgeSearch(search) +
                                    (search.refusedSeen ? " [" + refusals[search.past] + "]" : "");
    Tally(run, CaseKind::Edge, seed, index, description, last, bundle);
    return true;
}

// A seed's cases of every kind.
struct SeedCases
{
    std::vector<Case> singles, pairs;
    std::vector<ShapeCase> shapes;
    std::vector<EdgeCase> edges;
};

SeedCases CasesOfSeed(const Run& run, uint64_t seed)
{
    SeedCases cases;
    cases.singles = AllCases(run.inventory.fields, run.options, seed, false);
    cases.pairs = AllCases(run.inventory.fields, run.options, seed, true);
    cases.shapes = ShapeCasesOf(run.inventory, run.options.filter.files, seed);
    cases.shapes.erase(std::remove_if(cases.shapes.begin(), cases.shapes.end(),
                                      [&](const ShapeCase& shape) { return IsSkipped(shape, run.options.filter); }),
                       cases.shapes.end());
    FieldFilter edgeFilter = run.options.filter;
    edgeFilter.only.insert(edgeFilter.only.end(), run.options.edgeOnly.begin(), run.options.edgeOnly.end());
    cases.edges = AllEdgeCases(run.inventory.fields, edgeFilter, seed);
    return cases;
}

uint64_t CountOf(const SeedCases& cases, CaseKind kind)
{
    switch (kind)
    {
    case CaseKind::Shape: return cases.shapes.size();
    case CaseKind::Edge: return cases.edges.size();
    case CaseKind::Pair: return cases.pairs.size();
    case CaseKind::Single: break;
    }
    return cases.singles.size();
}

// False when the seed has no such case.
bool RunOne(Run& run, const SeedCases& cases, CaseKind kind, uint64_t seed, uint64_t index, const std::string& bundle)
{
    if (kind == CaseKind::Shape)
        return RunShapeCase(run, seed, index, cases.shapes, bundle);
    if (kind == CaseKind::Edge)
        return RunEdgeCase(run, seed, index, cases.edges, bundle);
    return RunCase(run, seed, index, kind == CaseKind::Pair ? cases.pairs : cases.singles, kind == CaseKind::Pair, bundle);
}

int PrintUsage()
{
    std::fprintf(stderr,
                 "usage: kestrom-mutate --bundle <folder with Data> --player <kestrom-player> --work <folder>\n"
                 "         [--seeds N] [--from S] [--first I] [--cases M] [--skip Class.path]... [--file name]...\n"
                 "         [--only Class.path]... [--pairs | --shapes | --edges] [--pair-cases M] [--shape-cases M]\n"
                 "         [--edge-cases M] [--edge-only Class.path]... [--frames N] [--input play.jsonl]\n"
                 "       kestrom-mutate ... [--pairs | --shapes | --edges] --case S:I   (replays exactly that case)\n"
                 "       kestrom-mutate --bundle <folder with Data> --list   (the axes that reach each class; fails when a\n"
                 "         class the player registers is reached by none)\n"
                 "seed 0 is every pair of (field, value) in order; other seeds shuffle them; --first and\n"
                 "--cases take a range of a seed's cases (shards of a long run). --pairs makes the cases\n"
                 "pair cases (a count at its largest accepted value with another field of its object),\n"
                 "--shapes shape cases (references, duplicates, products, bytes), --edges edge cases (a\n"
                 "field's largest and smallest accepted value, searched, and one past it), each numbered\n"
                 "apart; --pair-cases M, --shape-cases M and --edge-cases M run a seed's first M of those\n"
                 "after its single ones. --skip and --only leave out or take only the fields whose\n"
                 "\"Class.path\" (a script component's by its script's class too) begins so; --edge-only\n"
                 "takes only those fields for the edge cases; shape cases are taken by the class they reach.\n"
                 "The player plays 5 frames, or --frames N with the scripted input --input replays (a play\n"
                 "through levels reaches their files, which are then the cases' files).\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--list")
            options.list = true;
        else if (arg == "--pairs")
            options.pairs = true;
        else if (arg == "--shapes")
            options.shapes = true;
        else if (arg == "--edges")
            options.edges = true;
        else if (!hasValue)
            return false;
        else if (arg == "--bundle")
            options.bundle = argv[++i];
        else if (arg == "--player")
            options.player = argv[++i];
        else if (arg == "--work")
            options.work = argv[++i];
        else if (arg == "--seeds")
            options.seeds = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--from")
            options.fromSeed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--cases")
            options.cases = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--first")
            options.firstIndex = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--pair-cases")
            options.pairCases = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--shape-cases")
            options.shapeCases = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--edge-cases")
            options.edgeCases = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--only")
            options.filter.only.push_back(argv[++i]);
        else if (arg == "--edge-only")
            options.edgeOnly.push_back(argv[++i]);
        else if (arg == "--skip")
            options.filter.skips.push_back(argv[++i]);
        else if (arg == "--file")
            options.filter.files.push_back(argv[++i]);
        else if (arg == "--frames")
            options.frames = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--input")
            options.input = argv[++i];
        else if (arg == "--case")
        {
            options.replay = std::sscanf(argv[++i], "%" SCNu64 ":%" SCNu64, &options.replaySeed, &options.replayIndex) == 2;
            if (!options.replay)
                return false;
        }
        else
            return false;
    }
    return !options.bundle.empty() && (options.list || (!options.player.empty() && !options.work.empty()));
}

void PrintCoverage(const std::vector<StoredField>& fields, const std::vector<std::string>& files)
{
    std::set<std::string> classes;
    size_t words = 0;
    for (const StoredField& field : fields)
    {
        classes.insert(field.className);
        words += field.path.compare(0, 8, "[word at") == 0;
    }
    std::printf("%zu files, %zu fields (%zu as script words), %zu classes\n", files.size(), fields.size(), words,
                classes.size());
}

// Per class, the cases of each axis that reach it (over every file, seed 0),
// and the classes no axis reaches. Returns the classes some axis reaches.
std::set<std::string> PrintAxesByClass(const Run& run)
{
    const char* axes[] = {"fields", "pairs", "references", "duplicates", "products", "bytes", "edges", "edge products"};
    const size_t kAxes = sizeof(axes) / sizeof(axes[0]);
    std::map<std::string, std::vector<size_t>> reached;
    const auto count = [&](const std::string& className, size_t axis) {
        std::vector<size_t>& counts = reached[className];
        counts.resize(kAxes);
        ++counts[axis];
    };
    const std::vector<StoredField>& fields = run.inventory.fields;
    for (const Case& mutation : AllSingleCases(fields, {run.options.filter.skips, run.options.filter.only, {}}, 0))
        count(fields[mutation.field].className, 0);
    for (const Case& mutation : AllPairCases(fields, {run.options.filter.skips, run.options.filter.only, {}}, 0))
        count(fields[mutation.field].className, 1);
    for (const ShapeCase& shape : ShapeCasesOf(run.inventory, {}, 0))
        count(shape.className, 2 + size_t(shape.axis));
    for (const EdgeCase& edge : AllEdgeCases(fields, {run.options.filter.skips, run.options.filter.only, {}}, 0))
        count(fields[edge.field].className, 2 + kShapeAxes + (edge.alike.empty() ? 0 : 1));
    for (const StoredObject& object : run.inventory.objects)
        reached[object.className].resize(kAxes);
    std::printf("cases that reach each class, by axis (seed 0, every file):\n");
    std::set<std::string> classesReached;
    for (const auto& [name, counts] : reached)
    {
        std::string line;
        for (size_t axis = 0; axis < kAxes; ++axis)
            if (counts[axis] > 0)
                line += std::string(line.empty() ? "" : ", ") + axes[axis] + " " + std::to_string(counts[axis]);
        std::printf("  %s: %s\n", name.c_str(), line.empty() ? "NONE" : line.c_str());
        if (!line.empty())
            classesReached.insert(name);
    }
    return classesReached;
}

// The classes the player registers that a source can store: every class of
// the registry with a factory (the data tool makes the player's class list
// and stores any class it can produce).
std::vector<std::string> StorableRegisteredClasses()
{
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(ClassID(Object), classIDs, true);
    std::vector<std::string> names;
    for (int classID : classIDs)
        if (const ClassRegistration* registration = Object::ClassIDToRTTI(classID);
            registration != nullptr && registration->factory != nullptr)
            names.push_back(registration->name);
    std::sort(names.begin(), names.end());
    return names;
}

// Prints the registered classes that no axis reaches; false when there is one.
bool PrintRegisteredClassesNotReached(const std::set<std::string>& classesReached)
{
    const std::vector<std::string> registered = StorableRegisteredClasses();
    std::string missing;
    for (const std::string& name : registered)
        if (classesReached.count(name) == 0)
            missing += " " + name;
    std::printf("registered classes a source can store: %zu; no axis reaches:%s\n", registered.size(),
                missing.empty() ? " none" : missing.c_str());
    return missing.empty();
}

} // namespace

int main(int argc, char** argv)
{
    Run run;
    if (!ParseOptions(argc, argv, run.options))
        return PrintUsage();
    Options& options = run.options;

    // The engine reads and describes the files; its messages about them are not the oracle's.
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    RegisterDataToolClasses();
    run.inventory = InventoryOf(options.bundle + "/Data", true);
    const std::vector<std::string>& files = run.inventory.files;
    PrintCoverage(run.inventory.fields, files);
    std::printf("%zu cases a seed: each (class, field, layout) once, times the values of its kind; %zu pair cases; "
                "%zu shape cases; %zu edge cases\n",
                AllCases(run.inventory.fields, options, 0, false).size(),
                AllCases(run.inventory.fields, options, 0, true).size(), ShapeCasesOf(run.inventory, {}, 0).size(),
                AllEdgeCases(run.inventory.fields, options.filter, 0).size());
    if (options.list)
        return PrintRegisteredClassesNotReached(PrintAxesByClass(run)) ? 0 : 1;
    for (const std::string& file : files)
    {
        std::ifstream in(options.bundle + "/Data/" + file, std::ios::binary);
        run.originals[file].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::create_directories(options.work);
    const std::string bundle = MakeLinkedBundle(options.bundle, options.work + "/Bundle");
    // The unmutated bundle, twice: its larger peak and time are the baseline.
    long baselineKB = 0;
    double baselineSeconds = 0, baselineWall = 0, baselineRasterizer = 0;
    std::set<std::string> opened;
    for (int i = 0; i < 2; ++i)
    {
        const Outcome outcome =
            Play(options, bundle, bundle + ".log", std::numeric_limits<long>::max(), 600.0, 600.0, 600.0, &opened);
        if (!outcome.finding.empty() || outcome.peakKB == 0 || outcome.exitCode != 0)
        {
            std::fprintf(stderr, "kestrom-mutate: the unmutated bundle does not play (status %d): %s\n",
                         outcome.exitCode, outcome.finding.c_str());
            return 1;
        }
        run.baselineMessages.insert(outcome.messages.begin(), outcome.messages.end());
        baselineKB = std::max(baselineKB, outcome.peakKB);
        baselineSeconds = std::max(baselineSeconds, outcome.seconds);
        baselineRasterizer = std::max(baselineRasterizer, outcome.rasterizerSeconds);
        baselineWall = std::max(baselineWall, outcome.wallSeconds);
    }
    // A mutation of a file the few frames never read tests nothing: unless
    // files are named, the cases are those of the files the player held
    // open while it was watched, and the first level. A scripted play goes
    // through levels that are read whole and closed between two looks: its
    // cases are every file's.
    if (options.filter.files.empty() && options.input.empty())
    {
        // The first level is read whole and closed before a poll may see it.
        if (run.originals.count("level0") != 0)
            opened.insert("level0");
        options.filter.files.assign(opened.begin(), opened.end());
        std::printf("files the player reads:");
        for (const std::string& name : options.filter.files)
            std::printf(" \"%s\"", name.c_str());
        size_t tiers[kTiers] = {};
        const size_t pairCases = AllPairCases(run.inventory.fields, options.filter, 0, tiers).size();
        std::printf("; %zu cases a seed in them, %zu pair cases (%zu, %zu and %zu in tiers 0-2)\n",
                    AllCases(run.inventory.fields, options, 0, false).size(), pairCases, tiers[0], tiers[1], tiers[2]);
    }
    run.baselineKB = baselineKB;
    run.baselineSeconds = baselineSeconds;
    run.memoryLimitKB = baselineKB + kMemoryBudgetKB;
    run.timeLimit = baselineSeconds + std::max(kTimeBudgetSeconds, baselineSeconds * kTimeBudgetShareOfBaseline);
    run.rasterizerLimit = baselineRasterizer + kRasterizerBudgetSeconds;
    run.hangLimit = baselineWall * 5 + kHangSeconds;
    std::printf("baseline: %ld MB peak, %.2f s of processor (%.2f s wall, %.2f s rasterizing); budget: %ld MB, %.2f s, "
                "hang at %.0f s, %.2f s rasterizing\n",
                baselineKB / 1024, baselineSeconds, baselineWall, baselineRasterizer, run.memoryLimitKB / 1024,
                run.timeLimit, run.hangLimit, run.rasterizerLimit);

    const CaseKind kind = options.shapes  ? CaseKind::Shape
                          : options.edges ? CaseKind::Edge
                          : options.pairs ? CaseKind::Pair
                                          : CaseKind::Single;
    if (options.replay)
    {
        const SeedCases cases = CasesOfSeed(run, options.replaySeed);
        if (!RunOne(run, cases, kind, options.replaySeed, options.replayIndex, bundle))
            std::fprintf(stderr, "kestrom-mutate: seed %" PRIu64 " has %zu cases\n", options.replaySeed,
                         size_t(CountOf(cases, kind)));
        return run.findings == 0 ? 0 : 1;
    }
    for (uint64_t seed = options.fromSeed; seed < options.fromSeed + options.seeds; ++seed)
    {
        const SeedCases cases = CasesOfSeed(run, seed);
        const uint64_t count = CountOf(cases, kind);
        const uint64_t end = options.cases > count - std::min<uint64_t>(options.firstIndex, count)
                                 ? count
                                 : options.firstIndex + options.cases;
        for (uint64_t index = options.firstIndex; index < end; ++index)
        {
            RunOne(run, cases, kind, seed, index, bundle);
            // A long run may be stopped at any time: its tally so far is on record.
            if (run.casesRun % 25 == 0)
                std::printf("progress: seed %" PRIu64 " index %" PRIu64 ", %" PRIu64 " cases, %" PRIu64
                            " findings, largest peak %ld MB, longest run %.2f s\n",
                            seed, index, run.casesRun, run.findings, run.largestKB / 1024, run.longest);
        }
        // A sample's pair and shape cases share the seed's baseline.
        if (kind != CaseKind::Single)
            continue;
        for (uint64_t index = 0; index < std::min(options.pairCases, CountOf(cases, CaseKind::Pair)); ++index)
            RunOne(run, cases, CaseKind::Pair, seed, index, bundle);
        for (uint64_t index = 0; index < std::min(options.shapeCases, CountOf(cases, CaseKind::Shape)); ++index)
            RunOne(run, cases, CaseKind::Shape, seed, index, bundle);
        for (uint64_t index = 0; index < std::min(options.edgeCases, CountOf(cases, CaseKind::Edge)); ++index)
            RunOne(run, cases, CaseKind::Edge, seed, index, bundle);
    }
    std::printf("cases run: %" PRIu64 ", findings: %" PRIu64 ", largest peak: %ld MB, longest run: %.2f s\n",
                run.casesRun, run.findings, run.largestKB / 1024, run.longest);
    return run.findings == 0 ? 0 : 1;
}
