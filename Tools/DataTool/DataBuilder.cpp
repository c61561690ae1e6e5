/*
 * Turns JSON sources into serialized files in two phases, reading and building. Reading checks a
 * source and keeps its document; the object records hold pointers into that document, so it must
 * not change once its objects are read. Build then makes the objects of all sources, fills them,
 * writes the files into a staging folder, renames them into place and destroys the objects.
 * Because making comes before filling, a reference may point forward or into another source.
 * Problems collect in one shared error list, and a nonempty list keeps the next step from running.
 */
#include "Tools/DataTool/DataBuilder.h"

#include "Tools/DataTool/DataToolClasses.h"

#include <climits>
#include <filesystem>

#include <unistd.h>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/JSONReadTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataTool/TextureSources.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace
{

// A key that the given object may not carry, or null.
const char* FindUnexpectedKey(const json& object, std::initializer_list<const char*> allowed)
{
    // The returned text belongs to the object's own key, so it is valid only while that JSON value
    // lives and is unchanged. Only the first unexpected key is found, even when there are several.
    for (auto member = object.begin(); member != object.end(); ++member)
    {
        bool known = false;
        for (const char* key : allowed)
            known = known || member.key() == key;
        if (!known)
            return member.key().c_str();
    }
    return nullptr;
}

// Strips the folder and one ".json" only: "src/sharedassets0.assets.json" gives
// "sharedassets0.assets", and a name with another extension is kept whole.
std::string DefaultOutputName(const std::string& sourcePath)
{
    fs::path name = fs::path(sourcePath).filename();
    if (name.extension() == ".json")
        name.replace_extension();
    return name.string();
}

// An output name stays inside the output folder.
bool IsUsableOutputName(const std::string& name)
{
    if (name.empty() || !IsPathConfinedToFolder(name))
        return false;
    // AddSourceText compares output names as plain text, so "a/./b" and "a/b" would pass as two
    // files although they are one place on disk. Refusing "." parts rules that spelling out.
    for (const std::string& part : Split(name, '/'))
    {
        if (part == ".")
            return false;
    }
    return true;
}

// Stands in for omitted "fields". It is static because a SourceObject keeps a pointer to its
// fields, which must outlive the reading of the entry.
const json& EmptyFields()
{
    static const json s_Empty = json::object();
    return s_Empty;
}

} // namespace

// A completed Build has already destroyed its objects and zeroed their instance ids, so this then
// finds nothing left to do.
DataBuilder::~DataBuilder()
{
    DestroyObjects();
}

// Recording a problem is also what fails the run: Build refuses to start on a nonempty list and
// checks it again between its steps.
void DataBuilder::Report(const Source& source, const std::string& problem)
{
    m_Errors.push_back(source.sourcePath + ": " + problem);
}

// ---- Reading sources -----------------------------------------------------------------

bool DataBuilder::AddSourceFile(const std::string& sourcePath)
{
    // One read into one buffer: the largest levels are tens of megabytes,
    // which a stream copy would pass through a second buffer.
    std::string text;
    if (!ReadStringFromFile(&text, sourcePath))
    {
        // There is no Source to hand to Report yet, so the message is put together here in the
        // same "path: problem" form.
        m_Errors.push_back(sourcePath + ": the source cannot be read");
        return false;
    }
    return AddSourceText(sourcePath, text);
}

// The source joins m_Sources only after every check has passed. A refused one is dropped with its
// document, but its recorded error still stops Build. Holding it by unique_ptr keeps the document
// at one address when m_Sources grows, which the pointers in its objects depend on.
bool DataBuilder::AddSourceText(const std::string& sourcePath, const std::string& text)
{
    std::unique_ptr<Source> source(new Source);
    source->sourcePath = sourcePath;
    // The parser reports by exception; it stays inside the tool.
    try
    {
        source->document = json::parse(text);
    }
    catch (const json::exception& error)
    {
        Report(*source, std::string("not valid JSON: ") + error.what());
        return false;
    }

    const json& document = source->document;
    if (!document.is_object())
    {
        Report(*source, std::string("a source is an object, found ") + DescribeJSONType(document));
        return false;
    }
    if (const char* key = FindUnexpectedKey(document, {"output", "path", "objects"}))
    {
        Report(*source, std::string("unknown key \"") + key + "\" (a source has \"output\", \"path\" and \"objects\")");
        return false;
    }
    // Both values are fetched as JSON, not as strings, so a value of the wrong type reaches the
    // is_string tests below instead of throwing outside the try block. With neither key given,
    // "data/level0.json" gets "level0" as its output name and also as its path.
    json output = document.value("output", json(DefaultOutputName(sourcePath)));
    json path = document.value("path", output);
    if (!output.is_string() || !IsUsableOutputName(output.get<std::string>()) || !path.is_string() ||
        path.get<std::string>().empty())
    {
        Report(*source, "\"output\" must be a relative file name inside the output folder and \"path\" a nonempty string");
        return false;
    }
    // Must run before ReadSourceObjects: it may append to the "objects" array, and growing that
    // array later would leave the field pointers taken from its entries dangling.
    AddKitScripts(source->document);
    source->outputName = output.get<std::string>();
    source->path = path.get<std::string>();
    // Paths clash regardless of case, as FindSourceByPath looks them up that way: "Level0" and
    // "level0" count as one file. Output names clash only when they are identical.
    for (const std::unique_ptr<Source>& other : m_Sources)
    {
        if (ToLower(other->path) == ToLower(source->path) || other->outputName == source->outputName)
        {
            Report(*source, "the file \"" + source->path + "\" is already built from " + other->sourcePath);
            return false;
        }
    }
    if (!ReadSourceObjects(*source))
        return false;
    m_Sources.push_back(std::move(source));
    return true;
}

bool DataBuilder::ReadSourceObjects(Source& source)
{
    auto objects = source.document.find("objects");
    if (objects == source.document.end() || !objects->is_array())
    {
        Report(source, "\"objects\" must be an array of objects");
        return false;
    }
    SInt32 nextIdentifier = 1;
    bool valid = true;
    // The call stands left of the && so that it runs even after an earlier entry failed; one pass
    // then reports the problems of all entries.
    for (size_t i = 0; i < objects->size(); ++i)
        valid = ReadSourceObject(source, (*objects)[i], i, nextIdentifier) && valid;
    return valid;
}

// Checks one entry in full before registering it. A refused entry is neither added nor moves
// nextIdentifier on, so the entries after it are numbered as if it were absent.
bool DataBuilder::ReadSourceObject(Source& source, const json& entry, size_t index, SInt32& nextIdentifier)
{
    std::string where = "objects[" + std::to_string(index) + "]";
    if (!entry.is_object())
    {
        Report(source, where + " must be an object");
        return false;
    }
    if (const char* key = FindUnexpectedKey(entry, {"name", "class", "id", "fields", "image", "build"}))
    {
        Report(source, where + ": unknown key \"" + key +
                           "\" (an object has \"name\", \"class\", \"id\", \"fields\", \"image\" and \"build\")");
        return false;
    }
    auto name = entry.find("name");
    auto className = entry.find("class");
    if (name == entry.end() || !name->is_string() || name->get<std::string>().empty() || className == entry.end() ||
        !className->is_string())
    {
        Report(source, where + " needs a nonempty \"name\" and a \"class\" name");
        return false;
    }

    SourceObject object;
    object.name = name->get<std::string>();
    object.className = className->get<std::string>();
    object.localIdentifier = nextIdentifier;
    std::string described = "object \"" + object.name + "\"";
    auto identifier = entry.find("id");
    if (identifier != entry.end())
    {
        // The range is tested on the 64-bit value, before the cast to SInt32 below. Otherwise
        // 4294967297 would narrow to 1 and pass for a valid identifier.
        if (!identifier->is_number_integer() || identifier->get<long long>() < 1 || identifier->get<long long>() > INT32_MAX)
        {
            Report(source, described + ": \"id\" must be an integer from 1 to 2147483647");
            return false;
        }
        object.localIdentifier = SInt32(identifier->get<long long>());
    }
    auto fields = entry.find("fields");
    if (fields != entry.end() && !fields->is_object())
    {
        Report(source, described + ": \"fields\" must be an object");
        return false;
    }
    // Points into the source's document instead of copying, since the fields can be the bulk of a
    // large level.
    object.fields = fields != entry.end() ? &*fields : &EmptyFields();
    auto image = entry.find("image");
    if (image != entry.end())
    {
        if (!image->is_string() || image->get<std::string>().empty())
        {
            Report(source, described + ": \"image\" must name an image file");
            return false;
        }
        // The image is looked for relative to the source's folder, not the working directory:
        // "Stone.png" in "art/rock.json" becomes "art/Stone.png".
        object.imagePath = AppendPathName(DeleteLastPathNameComponent(source.sourcePath), image->get<std::string>());
    }
    auto build = entry.find("build");
    if (build != entry.end())
    {
        if (!build->is_object())
        {
            Report(source, described + ": \"build\" must be an object");
            return false;
        }
        object.build = &*build;
    }

    // References find objects by name or by identifier, so both must be unique within a source.
    // The two maps would otherwise keep just the first of two equal keys.
    if (FindObject(source, object.name) != nullptr)
    {
        Report(source, described + ": another object has the same name");
        return false;
    }
    if (FindObject(source, object.localIdentifier) != nullptr)
    {
        Report(source, described + ": identifier " + std::to_string(object.localIdentifier) + " is taken");
        return false;
    }
    // The next default is one more than the identifier just used: after an explicit 10 it is 11.
    // At INT32_MAX it stays there instead of overflowing, so a further object without an "id" is
    // refused as taken.
    nextIdentifier = object.localIdentifier < INT32_MAX ? object.localIdentifier + 1 : INT32_MAX;
    // The maps store positions, not pointers, because the vector moves its elements as it grows.
    // Both entries must be made before the push_back, while size() is still the new object's
    // index.
    source.objectByName.emplace(object.name, source.objects.size());
    source.objectByIdentifier.emplace(object.localIdentifier, source.objects.size());
    source.objects.push_back(std::move(object));
    return true;
}

// ---- Finding objects -------------------------------------------------------------------

DataBuilder::Source* DataBuilder::FindSourceByPath(const std::string& path)
{
    // The player matches paths ignoring case.
    std::string lowerCasePath = ToLower(path);
    // AddSourceText refuses paths that differ only in case, so at most one source can match.
    for (const std::unique_ptr<Source>& source : m_Sources)
    {
        if (ToLower(source->path) == lowerCasePath)
            return source.get();
    }
    return nullptr;
}

// The result points into the objects vector, so it must not be kept while objects are still being
// added. Reading only tests it for null; building uses it once the lists are complete.
const DataBuilder::SourceObject* DataBuilder::FindObject(const Source& source, const std::string& name) const
{
    auto found = source.objectByName.find(name);
    return found != source.objectByName.end() ? &source.objects[found->second] : nullptr;
}

const DataBuilder::SourceObject* DataBuilder::FindObject(const Source& source, SInt32 localIdentifier) const
{
    auto found = source.objectByIdentifier.find(localIdentifier);
    return found != source.objectByIdentifier.end() ? &source.objects[found->second] : nullptr;
}

// ---- References ------------------------------------------------------------------------

bool DataBuilder::ResolveReference(const json& value, int referencedClassID, int& instanceID, std::string& reason)
{
    // Works on locals and sets instanceID only on success, so a refused reference leaves the
    // caller's value alone. A plain name is looked up in m_CurrentSource, which must be set before
    // any field is filled.
    int resolvedID = 0;
    int classID = -1;  // unknown for objects of files outside the run
    if (value.is_null())
    {
        instanceID = 0;
        return true;
    }
    if (value.is_string())
    {
        const SourceObject* target = FindObject(*m_CurrentSource, value.get<std::string>());
        if (target == nullptr)
        {
            reason = "no object named " + value.dump() + " in " + m_CurrentSource->sourcePath;
            return false;
        }
        ResolveObjectOfRun(target, resolvedID, classID);
    }
    else if (value.is_object())
    {
        if (!ResolveInFile(value, resolvedID, classID, reason))
            return false;
    }
    else
    {
        reason = std::string("expected a reference (null, an object's name, or {\"file\", \"object\" or \"id\"}), found ") +
                 DescribeJSONType(value);
        return false;
    }

    // A target of the field's own class or of a class derived from it is accepted. An unknown
    // class, still -1, skips the test.
    if (classID >= 0 && classID != referencedClassID && !Object::IsDerivedFromClassID(classID, referencedClassID))
    {
        reason = value.dump() + " is a " + Object::ClassIDToString(classID) + "; the field refers to a " +
                 Object::ClassIDToString(referencedClassID);
        return false;
    }
    instanceID = resolvedID;
    return true;
}

bool DataBuilder::ResolveInFile(const json& value, int& instanceID, int& classID, std::string& reason)
{
    const char* kShape = "a reference names {\"file\" (optional), and \"object\" or \"id\"}";
    auto file = value.find("file");
    auto name = value.find("object");
    auto identifier = value.find("id");
    // True when exactly one of "object" and "id" is present; both together or neither is a
    // malformed reference.
    bool hasOneTarget = (name != value.end()) != (identifier != value.end());
    if (FindUnexpectedKey(value, {"file", "object", "id"}) != nullptr || !hasOneTarget ||
        (file != value.end() && !file->is_string()) || (name != value.end() && !name->is_string()) ||
        (identifier != value.end() && (!identifier->is_number_integer() || identifier->get<long long>() < 1 ||
                                       identifier->get<long long>() > INT32_MAX)))
    {
        reason = kShape;
        return false;
    }

    // Without "file" the reference stays in the current source, so {"id": 3} means the object with
    // identifier 3 of the same file.
    std::string path = file != value.end() ? file->get<std::string>() : m_CurrentSource->path;
    const Source* source = FindSourceByPath(path);
    if (source == nullptr)
    {
        // A file of another run (the default resources): only its identifiers are known.
        if (name != value.end())
        {
            reason = "the file \"" + path + "\" is not built with this source: name its object by \"id\"";
            return false;
        }
        // classID is left at the caller's -1 because nothing here tells the target's class. The
        // identifier is not checked against the file either.
        instanceID = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, SInt32(identifier->get<long long>()));
        return true;
    }

    const SourceObject* target = name != value.end() ? FindObject(*source, name->get<std::string>())
                                                     : FindObject(*source, SInt32(identifier->get<long long>()));
    if (target == nullptr)
    {
        reason = "no object " + (name != value.end() ? "named " + name->dump() : "with id " + identifier->dump()) +
                 " in the file \"" + source->path + "\" (" + source->sourcePath + ")";
        return false;
    }
    ResolveObjectOfRun(target, instanceID, classID);
    return true;
}

bool DataBuilder::ResolveObjectOfRun(const SourceObject* object, int& instanceID, int& classID)
{
    // An object that could not be made has its own error already.
    instanceID = object->instanceID;
    // Reporting -1 for an object without an instance also keeps the class check from adding a
    // second error.
    classID = object->instanceID != 0 ? object->classID : -1;
    return true;
}

// ---- Building --------------------------------------------------------------------------

bool DataBuilder::Build(const std::string& outputFolder)
{
    // A source refused while reading stops the whole build, since other sources may refer to its
    // objects.
    if (!m_Errors.empty())
        return false;
    if (GetPersistentManagerPtr() == nullptr)
    {
        m_Errors.push_back("no persistent manager: the tool cannot place objects in files");
        return false;
    }
    if (MakeObjects())
        FillObjects();
    // FillObjects returns nothing; its failures show only in m_Errors, so the list is tested
    // before any file is written.
    bool written = m_Errors.empty() && WriteFiles(outputFolder);
    DestroyObjects();
    return written;
}

// Gives every object an instance id and a place in its file before any field is read. It goes on
// after a failure, so that one run names all the bad classes.
bool DataBuilder::MakeObjects()
{
    PersistentManager& manager = GetPersistentManager();
    for (const std::unique_ptr<Source>& source : m_Sources)
    {
        for (SourceObject& object : source->objects)
        {
            std::string described = "object \"" + object.name + "\" (" + object.className + ")";
            object.classID = Object::StringToClassID(object.className);
            const ClassRegistration* registration = Object::ClassIDToRTTI(object.classID);
            if (object.classID < 0 || registration == nullptr)
            {
                Report(*source, described + ": no class of that name is registered");
                continue;
            }
            // A registration without a factory cannot be instantiated, so Produce is not called
            // for it and it ends in the error below.
            Object* made = registration->factory != nullptr
                               ? Object::Produce(object.classID, 0, nullptr, CreateNormal)
                               : nullptr;
            if (made == nullptr)
            {
                Report(*source, described + ": the class is abstract or not built into this tool");
                continue;
            }
            // Stored before the object is placed, so that DestroyObjects also finds an object
            // whose placement failed.
            object.instanceID = made->GetInstanceID();
            if (!manager.MakeObjectPersistent(object.instanceID, source->path, object.localIdentifier))
                Report(*source, described + ": cannot be placed in the file");
        }
    }
    return m_Errors.empty();
}

// Relies on the classID that MakeObjects sets; before that it is -1.
bool DataBuilder::IsScriptComponent(const SourceObject& object)
{
    return object.classID == ClassID(MonoBehaviour) ||
           Object::IsDerivedFromClassID(object.classID, ClassID(MonoBehaviour));
}

void DataBuilder::FillObjects()
{
    // Script components last: their scripts and every object their fields
    // refer to are filled by then.
    for (const std::unique_ptr<Source>& source : m_Sources)
    {
        // Names in the fields are looked up in this source, so it must change together with the
        // objects being filled.
        m_CurrentSource = source.get();
        for (SourceObject& object : source->objects)
        {
            if (!IsScriptComponent(object))
                FillObject(*source, object);
        }
    }
    m_CurrentSource = nullptr;
    if (!m_ManagedFolder.empty())
    {
        // Starting the scripts has to wait for the first pass, which fills the script objects that
        // name the assemblies to load. If it fails, the script components stay unfilled and the
        // recorded error keeps files from being written.
        if (StartScripting())
            FillScriptComponents();
        return;
    }
    // Without the scripts' assemblies a script component has its base fields
    // only (a field of its script is then an unknown field).
    for (const std::unique_ptr<Source>& source : m_Sources)
    {
        m_CurrentSource = source.get();
        for (SourceObject& object : source->objects)
        {
            if (IsScriptComponent(object))
                FillObject(*source, object);
        }
    }
    m_CurrentSource = nullptr;
}

// The order matters: the fields come first because they name the format an image is converted to,
// the build form then works on the filled object, and the class's completion, if it has one, sees
// the result of all three.
void DataBuilder::FillObject(const Source& source, SourceObject& object)
{
    SourceObjectContext context{source.sourcePath, object.name, object.className};
    JSONDocumentReader reader(*object.fields, context, *this, m_Errors);
    JSONReadTransfer transfer(reader);
    Object* made = Object::IDToPointer(object.instanceID);
    made->TransferJSONRead(transfer);
    // Has to follow the transfer, because only then is it known which fields the class asked for;
    // what remains is reported as unknown.
    reader.ReportUnknownFields();
    std::string problem;
    if (!object.imagePath.empty() && !FillPixelsFromImageFile(*made, object.imagePath, problem))
        Report(source, "object \"" + object.name + "\": " + problem);
    if (object.build != nullptr)
        ApplyBuildForm(source, object, *made);
    if (DataToolFieldsCompletion* complete = FindDataToolFieldsCompletion(object.classID))
    {
        std::vector<std::string> problems;
        complete(*made, problems);
        for (const std::string& found : problems)
            Report(source, "object \"" + object.name + "\" (" + object.className + "): " + found);
    }
}

void DataBuilder::ApplyBuildForm(const Source& source, const SourceObject& object, Object& made)
{
    std::string described = "object \"" + object.name + "\" (" + object.className + ")";
    DataToolBuildForm* apply = FindDataToolBuildForm(object.classID);
    if (apply == nullptr)
    {
        Report(source, described + ": the class has no build form");
        return;
    }
    // The ".build" suffix lets messages about these fields be told apart from those about the
    // object's "fields".
    SourceObjectContext context{source.sourcePath, object.name + ".build", object.className};
    JSONDocumentReader reader(*object.build, context, *this, m_Errors);
    JSONReadTransfer transfer(reader);
    std::vector<std::string> problems;
    apply(made, transfer, problems);
    reader.ReportUnknownFields();
    for (const std::string& problem : problems)
        Report(source, described + ": build: " + problem);
}

bool DataBuilder::WriteFiles(const std::string& outputFolder)
{
    PersistentManager& manager = GetPersistentManager();
    // Staging inside the output folder lets the later renames stay within one file system, as long
    // as no subfolder is a mount of its own. The process id keeps tools running at the same time
    // apart.
    fs::path staging = fs::path(outputFolder) / (".kestrom-data-" + std::to_string(getpid()));
    std::error_code error;
    // Clears what an earlier process with the same id may have left. create_directories also
    // returns false for a folder that already exists, so a leftover would otherwise fail the
    // build.
    fs::remove_all(staging, error);
    if (!fs::create_directories(staging, error))
    {
        m_Errors.push_back(outputFolder + ": cannot create the folder " + staging.string());
        return false;
    }

    // Every file is written in full beside its place first; only then do
    // they move into place, each with one rename.
    std::vector<fs::path> staged;
    for (const std::unique_ptr<Source>& source : m_Sources)
    {
        // Staged files are named by position, 0, 1, 2, so an output name with subfolders needs
        // none here. It also keeps staged[i] paired with m_Sources[i], which the renaming loop
        // relies on.
        fs::path stagedFile = staging / std::to_string(staged.size());
        // The remap sends the write for the player's path to the staged file. The second call
        // comes before the result is tested, so that it happens after a failed write too.
        manager.SetPathRemap(source->path, stagedFile.string());
        bool written = manager.WriteFile(source->path);
        manager.SetPathRemap(source->path, std::string());
        if (!written)
        {
            Report(*source, "the file could not be written to " + stagedFile.string());
            break;
        }
        staged.push_back(stagedFile);
    }
    // The condition is tested before each move: a failed write means that no file is moved, and a
    // failed move stops the ones after it.
    for (size_t i = 0; m_Errors.empty() && i < staged.size(); ++i)
    {
        fs::path destination = fs::path(outputFolder) / m_Sources[i]->outputName;
        // Output names may contain subfolders, which are made here. An error from this call needs
        // no test of its own, since the rename into a missing folder then fails and sets error
        // again.
        fs::create_directories(destination.parent_path(), error);
        fs::rename(staged[i], destination, error);
        if (error)
            Report(*m_Sources[i], "cannot move the written file to " + destination.string() + ": " + error.message());
    }
    fs::remove_all(staging, error);
    return m_Errors.empty();
}

// Safe to repeat: objects that were never made have instance id 0 and are skipped, and so are
// those already destroyed, whose id is zeroed below.
void DataBuilder::DestroyObjects()
{
    PersistentManager* manager = GetPersistentManagerPtr();
    for (const std::unique_ptr<Source>& source : m_Sources)
    {
        for (SourceObject& object : source->objects)
        {
            if (object.instanceID == 0)
                continue;
            // The place is forgotten, not marked destroyed: the written file
            // loads normally in the same process afterwards.
            if (manager != nullptr)
                manager->MakeObjectUnpersistent(object.instanceID, 0);
            DestroySingleObject(Object::IDToPointer(object.instanceID));
            object.instanceID = 0;
        }
    }
}
