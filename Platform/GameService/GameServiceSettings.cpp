// The stand-in's settings file and its built-in fixture.

#include "Platform/GameService/GameService.h"

#include "Platform/UserDefaults/AtomicFile.h"
#include "Plugins/Json/JsonReader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace
{

// Keys of the "modes" object, indexed by GameServiceOperation: ReadGameServiceSettings reads the
// name at i into modes[i]. A new operation needs its name at the same position as in the enum.
const char* const kOperationNames[] = {"authenticate",
                                       "loadAchievements",
                                       "reportAchievement",
                                       "resetAchievements",
                                       "loadAchievementDescriptions",
                                       "reportScore",
                                       "loadScores",
                                       "loadPlayers",
                                       "loadFriends",
                                       "loadCategories",
                                       "findMatch",
                                       "queryActivity",
                                       "addPlayers",
                                       "sendData"};
// Compares only the number of names. Two names in swapped places would still compile, so the order
// has to be kept by hand.
static_assert(sizeof(kOperationNames) / sizeof(kOperationNames[0]) == size_t(GameServiceOperation::kCount),
              "one name per operation");
// In this and the following lists a name's position is cast straight to the matching enum, so
// their order must follow the enum too. "slow" at position 2, for example, becomes
// GameServiceMode(2).
const char* const kModeNames[] = {"success", "failure", "slow", "malformed"};
const char* const kSignInNames[] = {"succeeds", "fails", "cancelled"};
const char* const kMatchmakerScreenNames[] = {"findsMatch", "cancelled", "fails"};
const char* const kAudioSessionFaultNames[] = {"none", "category", "speakerOverride", "activation"};
const char* const kMalformationNames[] = {"badUTF8", "hugeText", "tooManyRecords", "nonFiniteNumber",
                                          "noIdentifier"};
// Counted in bytes, not characters: a text of 1024 bytes is accepted and one of 1025 is refused.
const size_t kMaximumText = 1024;
const size_t kMaximumRecords = 10000;

// Reads the checked values of one settings object; the first fault wins.
class SettingsReader
{
public:
    // Keeps a reference to the caller's string, which must outlive the reader. It should come in
    // empty, since Fail does not replace a text that is already there.
    explicit SettingsReader(std::string& reason) : m_Reason(reason) {}

    // Returns false so that a check can record its fault and leave in one statement. Later faults
    // do not overwrite the first.
    bool Fail(const std::string& reason)
    {
        if (m_Reason.empty())
            m_Reason = reason;
        return false;
    }

    // Sets the pattern for the readers below: an absent key succeeds and leaves the output alone,
    // so whatever the caller put there acts as the default. A key of the wrong kind fails and also
    // leaves the output alone.
    bool Text(const JsonValue& object, const char* key, std::string& outText)
    {
        const JsonValue* member = object.Find(key);
        if (member == nullptr)
            return true;
        if (member->GetKind() != JsonValue::kString || member->GetString().size() > kMaximumText ||
            !IsValidUTF8(member->GetString()))
            return Fail(FormatString("\"%s\" must be a text of up to %zu bytes", key, kMaximumText));
        outText = member->GetString();
        return true;
    }

    // Keeps "absent" apart from "empty": without the key the optional is not touched, while a key
    // with an empty text gives an optional that holds one. The key is looked up here because Text
    // returns true in both cases.
    bool OptionalText(const JsonValue& object, const char* key, std::optional<std::string>& outText)
    {
        if (object.Find(key) == nullptr)
            return true;
        std::string text;
        if (!Text(object, key, text))
            return false;
        outText = text;
        return true;
    }

    // Only a JSON boolean counts. The number 1 or the text "true" is a fault.
    bool Flag(const JsonValue& object, const char* key, bool& outFlag)
    {
        const JsonValue* member = object.Find(key);
        if (member == nullptr)
            return true;
        if (member->GetKind() != JsonValue::kBoolean)
            return Fail(FormatString("\"%s\" must be true or false", key));
        outFlag = member->GetBoolean();
        return true;
    }

    // Takes whole and real numbers alike, with both bounds included: for 0 to 3600, both 0 and
    // 3600 pass and 3600.5 fails.
    bool Number(const JsonValue& object, const char* key, double minimum, double maximum, double& outNumber)
    {
        const JsonValue* member = object.Find(key);
        if (member == nullptr)
            return true;
        // A member that is not a number becomes NAN, so the range test below refuses it along with
        // the values out of range.
        double value = member->GetKind() == JsonValue::kInteger ? double(member->GetInteger())
                       : member->GetKind() == JsonValue::kReal  ? member->GetReal()
                                                                : NAN;
        // Written as a negated "inside" test on purpose of NaN: each comparison with NaN is false,
        // so the negation catches it. The form value < minimum || value > maximum would let it
        // through.
        if (!(value >= minimum && value <= maximum))
            return Fail(FormatString("\"%s\" must be a number from %g to %g", key, minimum, maximum));
        outNumber = value;
        return true;
    }

    // Keeps the full 64 bits, which a detour through double would round for large values. A member
    // of kind kReal is refused whatever its value.
    bool Integer(const JsonValue& object, const char* key, int64_t& outInteger)
    {
        const JsonValue* member = object.Find(key);
        if (member == nullptr)
            return true;
        if (member->GetKind() != JsonValue::kInteger)
            return Fail(FormatString("\"%s\" must be a whole number", key));
        outInteger = member->GetInteger();
        return true;
    }

    // Turns a name into its position in the list, whose length is deduced from the array. With the
    // mode names, "failure" gives 1. The match is exact, including case, and an absent key leaves
    // outIndex at the caller's default.
    template <size_t Count>
    bool Choice(const JsonValue& object, const char* key, const char* const (&names)[Count], int& outIndex)
    {
        std::string name;
        if (object.Find(key) == nullptr)
            return true;
        // Going through Text means that a name is known to be short, valid UTF-8 before it is
        // quoted in the message below.
        if (!Text(object, key, name))
            return false;
        for (size_t i = 0; i < Count; ++i)
        {
            if (name == names[i])
            {
                outIndex = int(i);
                return true;
            }
        }
        return Fail(FormatString("\"%s\" has no setting \"%s\"", key, name.c_str()));
    }

    // The objects of an array member, each read by read.
    template <class Read> bool Records(const JsonValue& object, const char* key, Read read)
    {
        // An absent list succeeds without calling read, so the caller's container stays as it was.
        // An empty list does the same.
        const JsonValue* member = object.Find(key);
        if (member == nullptr)
            return true;
        // The size is checked before the first element is read, so an oversized list adds no
        // records at all.
        if (member->GetKind() != JsonValue::kArray || member->GetElements().size() > kMaximumRecords)
            return Fail(FormatString("\"%s\" must be a list of up to %zu records", key, kMaximumRecords));
        for (const JsonValue& element : member->GetElements())
        {
            if (element.GetKind() != JsonValue::kObject)
                return Fail(FormatString("the records of \"%s\" must be objects", key));
            // Stops at the first bad record. No message is added here: read is expected to have
            // gone through this reader, which has already noted the reason.
            if (!read(element))
                return false;
        }
        return true;
    }

private:
    std::string& m_Reason;
};

// Fills the fixture list by list and stops at the first fault, possibly with some records already
// added. That is acceptable because ReadGameServiceSettings passes its own local settings and
// drops them on failure.
bool ReadFixture(SettingsReader& reader, const JsonValue& object, GameServiceFixture& fixture)
{
    // A "fixture" object replaces the built-in one as a whole and is not merged with it. A file
    // that lists only "players" therefore loses the built-in scores, categories and descriptions.
    fixture = GameServiceFixture();
    return reader.Records(
               object, "descriptions",
               [&](const JsonValue& entry)
               {
                   GameServiceAchievementDescription record;
                   fixture.descriptions.push_back(record);
                   // The record is added first and filled in place. The reference stays valid
                   // because nothing else is added to the list while this entry is read.
                   GameServiceAchievementDescription& d = fixture.descriptions.back();
                   return reader.OptionalText(entry, "identifier", d.identifier) &&
                          reader.OptionalText(entry, "title", d.title) &&
                          reader.OptionalText(entry, "achievedDescription", d.achievedDescription) &&
                          reader.OptionalText(entry, "unachievedDescription", d.unachievedDescription) &&
                          reader.Number(entry, "maximumPoints", 0, 1000, d.maximumPoints) &&
                          reader.Flag(entry, "hidden", d.hidden);
               }) &&
           reader.Records(object, "categories",
                          [&](const JsonValue& entry)
                          {
                              GameServiceCategory record;
                              // Plain Text is used here, so a category without an identifier or
                              // title keeps the record's initial text and is not a fault. The
                              // records with optional fields can show that a value was absent.
                              bool read = reader.Text(entry, "identifier", record.identifier) &&
                                          reader.Text(entry, "title", record.title);
                              fixture.categories.push_back(record);
                              return read;
                          }) &&
           reader.Records(object, "players",
                          [&](const JsonValue& entry)
                          {
                              GameServicePlayer record;
                              bool read = reader.OptionalText(entry, "playerId", record.playerId) &&
                                          reader.OptionalText(entry, "alias", record.alias) &&
                                          reader.Flag(entry, "isFriend", record.isFriend);
                              fixture.players.push_back(record);
                              return read;
                          }) &&
           reader.Records(object, "scores",
                          [&](const JsonValue& entry)
                          {
                              GameServiceScore record;
                              // Starts at 0, so a score without a date gets 0 and not a fault.
                              double date = 0.0;
                              bool read =
                                  reader.OptionalText(entry, "category", record.category) &&
                                  reader.OptionalText(entry, "playerId", record.playerId) &&
                                  reader.OptionalText(entry, "formattedValue", record.formattedValue) &&
                                  reader.Integer(entry, "value", record.value) &&
                                  reader.Number(entry, "date", 0, 1e11, date);
                              record.date = date;
                              fixture.scores.push_back(record);
                              return read;
                          });
}

// The records used when the settings name no fixture, and again when GameServiceSettingsOf falls
// back. The rows are filled by position, so they must follow the order in which the record types
// declare their fields.
GameServiceFixture BuiltInFixture()
{
    GameServiceFixture fixture;
    fixture.descriptions = {
        {std::string("first_flight"), std::string("First Flight"), std::string("You took off."),
         std::string("Take off once."), 10, false},
        {std::string("high_flyer"), std::string("High Flyer"), std::string("You reached the clouds."),
         std::string("Reach the clouds."), 25, false},
        {std::string("secret_garden"), std::string("Secret Garden"), std::string("You found it."),
         std::string("Keep looking."), 50, true},
    };
    // The score rows below refer to these identifiers and to the player ids by text, so a changed
    // name has to be changed there too. "distance" has no scores, which gives a category with an
    // empty list.
    fixture.categories = {{"highscores", "High Scores"}, {"distance", "Longest Flight"}};
    fixture.players = {{std::string("G:2000000001"), std::string("Ada"), true},
                       {std::string("G:2000000002"), std::string("Brook"), false},
                       {std::string("G:2000000003"), std::string("Cyd"), true}};
    fixture.scores = {
        {std::string("highscores"), std::string("G:2000000001"), std::nullopt, 1200, 0, 1300000000.0},
        {std::string("highscores"), std::string("G:2000000002"), std::nullopt, 900, 0, 1300000000.0},
        {std::string("highscores"), std::string("G:2000000003"), std::nullopt, 450, 0, 1300000000.0},
    };
    return fixture;
}

} // namespace

// Sorts the reader's result into three cases: an object, a parse failure with the reader's own
// reason, and anything else, which gets a fixed text. outReason is written only on failure, so a
// following settings read still finds it empty.
bool ReadPlatformServicesObject(const std::string& text, JsonValue& outRoot, std::string& outReason)
{
    JsonError error;
    JsonReadResult read = DictionaryWithJSON(text, outRoot, &error);
    if (read == JsonReadResult::kValue)
        return true;
    outReason = read == JsonReadResult::kFailed ? error.reason : "the file holds no JSON object";
    return false;
}

// The two steps share outReason. The second runs only when the first succeeded, so the reason
// belongs to the step that failed. outSettings is left alone when either fails.
bool ParseGameServiceSettings(const std::string& text, GameServiceSettings& outSettings,
                              std::string& outReason)
{
    JsonValue root;
    return ReadPlatformServicesObject(text, root, outReason) && ReadGameServiceSettings(root, outSettings, outReason);
}

// Works on a local copy and hands it over only at the end, so a failure leaves outSettings
// unchanged and no half-read settings get out. Keys it does not know are ignored without a
// message.
bool ReadGameServiceSettings(const JsonValue& root, GameServiceSettings& outSettings, std::string& outReason)
{
    GameServiceSettings settings;
    settings.fixture = BuiltInFixture();
    const JsonValue* service = root.Find("gameService");
    // No section is not a fault: the caller gets the defaults with the built-in fixture.
    if (service == nullptr)
    {
        outSettings = settings;
        return true;
    }
    SettingsReader reader(outReason);
    if (service->GetKind() != JsonValue::kObject)
        return reader.Fail("\"gameService\" must be an object");
    // Choice writes plain positions, so the enum settings travel as ints. Each starts from its
    // default, so an absent key turns back into the same value below.
    int signIn = int(settings.signIn);
    int malformation = int(settings.malformation);
    int matchmakerScreen = int(settings.matchmakerScreen);
    int audioSessionFault = int(settings.audioSessionFault);
    // Held as a double because Number writes one. It is converted back once everything has been
    // read.
    double activityCount = settings.activityCount;
    // The chain stops at the first fault, so the reason names the earliest bad key in this order,
    // not in the order of the file.
    bool good = reader.Flag(*service, "present", settings.present) &&
                reader.Choice(*service, "signIn", kSignInNames, signIn) &&
                reader.Text(*service, "playerId", settings.playerId) &&
                reader.Text(*service, "alias", settings.alias) &&
                reader.Flag(*service, "underage", settings.underage) &&
                reader.Number(*service, "slowDelay", 0.0, 3600.0, settings.slowDelay) &&
                reader.Choice(*service, "malformation", kMalformationNames, malformation) &&
                reader.Choice(*service, "matchmakerScreen", kMatchmakerScreenNames, matchmakerScreen) &&
                reader.Number(*service, "activityCount", 0, 1000000, activityCount) &&
                reader.Flag(*service, "voiceChatAllowed", settings.voiceChatAllowed) &&
                reader.Choice(*service, "audioSessionFault", kAudioSessionFaultNames, audioSessionFault);
    // Looked up only while things are good, so a fault above also skips the modes and the fixture.
    // Without "modes" each operation keeps its default.
    const JsonValue* modes = good ? service->Find("modes") : nullptr;
    if (modes != nullptr && modes->GetKind() != JsonValue::kObject)
        good = reader.Fail("\"modes\" must be an object");
    // Walks the operations and not the file's keys. For {"findMatch": "malformed"} only i = 10
    // finds a key: Choice gives 3 and modes[10] becomes GameServiceMode(3). The loop ends at the
    // first bad name.
    for (int i = 0; good && modes != nullptr && i < int(GameServiceOperation::kCount); ++i)
    {
        int mode = int(settings.modes[i]);
        good = reader.Choice(*modes, kOperationNames[i], kModeNames, mode);
        settings.modes[i] = GameServiceMode(mode);
    }
    const JsonValue* fixture = good ? service->Find("fixture") : nullptr;
    if (fixture != nullptr && fixture->GetKind() != JsonValue::kObject)
        good = reader.Fail("\"fixture\" must be an object");
    if (good && fixture != nullptr)
        good = ReadFixture(reader, *fixture, settings.fixture);
    if (!good)
        return false;
    // The casts are in range because each int is either the default or a position that Choice
    // found in its list.
    settings.signIn = GameServiceSignIn(signIn);
    settings.malformation = GameServiceMalformation(malformation);
    settings.matchmakerScreen = MatchmakerScreenOutcome(matchmakerScreen);
    settings.audioSessionFault = AudioSessionFault(audioSessionFault);
    // Drops the fraction, so 12.7 becomes 12. The limit of 1000000 checked above makes sure that
    // the value fits an int.
    settings.activityCount = int(activityCount);
    outSettings = settings;
    return true;
}

// Returns true only when the file held a valid object. In the other cases outRoot is an empty
// object, which the caller can still pass to GameServiceSettingsOf to get the defaults.
bool LoadPlatformServices(const std::string& userDefaultsFolder, JsonValue& outRoot)
{
    outRoot = JsonValue::Object();
    std::string path = AppendPathName(userDefaultsFolder, kPlatformServicesFileName);
    std::string text;
    if (!ReadWholeFile(path, text))
    {
        // A file or folder that does not exist is the normal case without settings and stays
        // silent. Other errors are worth a warning. errno has to be read straight after the failed
        // read, before another call can change it.
        if (errno != ENOENT && errno != ENOTDIR)
            WarningString(FormatString("%s cannot be read (%s); the services keep their defaults.", path.c_str(),
                                       strerror(errno)));
        return false;
    }
    std::string reason;
    if (!ReadPlatformServicesObject(text, outRoot, reason))
    {
        WarningString(FormatString("%s is not valid (%s); the services keep their defaults.", path.c_str(),
                                   reason.c_str()));
        // Puts back the empty object, whatever the failed read left in outRoot.
        outRoot = JsonValue::Object();
        return false;
    }
    return true;
}

// Gives usable settings in each case, with a warning when the section is bad. One bad value
// discards the whole section: with a good "alias" and "underage": "yes", the alias falls back to
// its default too.
GameServiceSettings GameServiceSettingsOf(const JsonValue& root)
{
    GameServiceSettings settings;
    std::string reason;
    if (!ReadGameServiceSettings(root, settings, reason))
    {
        WarningString(FormatString("%s \"gameService\" is not valid (%s); the game service keeps its defaults.",
                                   kPlatformServicesFileName, reason.c_str()));
        settings = GameServiceSettings();
        // The fixture is set separately, in the same way as ReadGameServiceSettings starts, so a
        // bad section and an absent one lead to the same settings.
        settings.fixture = BuiltInFixture();
    }
    return settings;
}
