#include "Tools/StoredFieldMutator/StoredFields.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataTool/DataBuilder.h"

namespace fs = std::filesystem;

namespace
{

struct LeafType
{
    const char* name;
    int byteSize;
    StoredKind kind;
};

const LeafType kLeafTypes[] = {
    {"SInt8", 1, StoredKind::SignedInt},    {"UInt8", 1, StoredKind::UnsignedInt},
    {"char", 1, StoredKind::UnsignedInt},   {"bool", 1, StoredKind::UnsignedInt},
    {"SInt16", 2, StoredKind::SignedInt},   {"UInt16", 2, StoredKind::UnsignedInt},
    {"SInt32", 4, StoredKind::SignedInt},   {"int", 4, StoredKind::SignedInt},
    {"UInt32", 4, StoredKind::UnsignedInt}, {"unsigned int", 4, StoredKind::UnsignedInt},
    {"SInt64", 8, StoredKind::SignedInt},   {"UInt64", 8, StoredKind::UnsignedInt},
    {"float", 4, StoredKind::Float},        {"double", 8, StoredKind::Double},
};

const LeafType* FindLeafType(const std::string& typeName, int byteSize)
{
    for (const LeafType& type : kLeafTypes)
        if (typeName == type.name && byteSize == type.byteSize)
            return &type;
    return nullptr;
}

// Walks one object's stored bytes with its type tree, recording each leaf.
class TreeWalk
{
public:
    TreeWalk(const std::vector<UInt8>& bytes, StoredField prototype, std::vector<StoredField>& out,
             StoredInventory* shapes = nullptr)
        : m_Bytes(bytes), m_Prototype(std::move(prototype)), m_Out(out), m_Shapes(shapes)
    {
    }

    // False when the tree does not describe the bytes (a read past them).
    bool Walk(const TypeTree& node, const std::string& path, bool record)
    {
        if (record && node.typeName.compare(0, 5, "PPtr<") == 0 && node.children.size() == 2)
            RecordReference(node, path);
        if (node.isArray)
        {
            const uint64_t countAt = m_Position;
            SInt32 count = 0;
            if (!ReadCount(count))
                return false;
            if (!WalkElements(node, path, record, count))
                return false;
            if (record && count > 0 && m_Shapes != nullptr)
                m_Shapes->arrays.push_back({m_Prototype.file, m_Prototype.objectID, m_Prototype.className, path, countAt,
                                            m_Position, count, node.children.back().typeName == "char", 0});
            else if (record && count == 0 && m_Shapes != nullptr && m_EmptyReferenceArrays)
                RecordEmptyReferenceArray(node, path, countAt);
        }
        else if (node.children.empty())
        {
            if (node.byteSize <= 0 || m_Position + uint64_t(node.byteSize) > m_Bytes.size())
                return false;
            const LeafType* type = FindLeafType(node.typeName, node.byteSize);
            if (record && type != nullptr)
                Record(path, type->byteSize, type->kind, m_Position, node.typeName == "bool");
            m_Position += node.byteSize;
        }
        else
        {
            for (const TypeTree& child : node.children)
                if (!Walk(child, path.empty() ? child.fieldName : path + "." + child.fieldName, record))
                    return false;
        }
        if (node.metaFlags & kAlignBytesFlag)
            m_Position = std::min<uint64_t>((m_Position + 3) & ~uint64_t(3), m_Bytes.size());
        return true;
    }

    bool WalkElements(const TypeTree& node, const std::string& path, bool record, SInt32 count)
    {
        if (record)
            Record(path + ".size", 4, StoredKind::Count, m_Position - 4);
        const TypeTree* element = node.children.size() == 2 ? &node.children.back() : nullptr;
        if (element == nullptr || count < 0)
            return false;
        if (element->byteSize > 0 && element->children.empty())
        {
            // Plain elements: the first one's field, then skip the rest.
            // Bytes and characters (texts, pixels, packed bits) are data,
            // not fields: only their count is one.
            const bool recordElement = record && element->byteSize > 1;
            if (count > 0 && !Walk(*element, path + ".data", recordElement))
                return false;
            if (uint64_t(count - (count > 0 ? 1 : 0)) * uint64_t(element->byteSize) > m_Bytes.size() - m_Position)
                return false;
            m_Position += uint64_t(count - (count > 0 ? 1 : 0)) * element->byteSize;
        }
        else
        {
            for (SInt32 i = 0; i < count; ++i)
                if (!Walk(*element, path + ".data", record && i == 0))
                    return false;
        }
        return true;
    }

    uint64_t GetPosition() const { return m_Position; }
    void RecordEmptyReferenceArrays() { m_EmptyReferenceArrays = true; }

    // Script fields are few; an object no tree describes gives its first words only.
    void RecordWordsFrom(uint64_t start)
    {
        const uint64_t kMostWords = 256;
        const uint64_t first = (start + 3) & ~uint64_t(3);
        for (uint64_t at = first; at + 4 <= m_Bytes.size() && at < first + kMostWords * 4; at += 4)
            Record("[word at " + std::to_string(at) + "]", 4, StoredKind::Word, at);
    }

private:
    bool ReadCount(SInt32& count)
    {
        if (m_Position + 4 > m_Bytes.size())
            return false;
        std::memcpy(&count, &m_Bytes[m_Position], 4);
        m_Position += 4;
        return true;
    }

    void RecordEmptyReferenceArray(const TypeTree& node, const std::string& path, uint64_t countAt)
    {
        const TypeTree& element = node.children.back();
        if (element.typeName.compare(0, 5, "PPtr<") != 0 || element.children.size() != 2 ||
            (element.children.back().byteSize != 4 && element.children.back().byteSize != 8))
            return;
        m_Shapes->arrays.push_back({m_Prototype.file, m_Prototype.objectID, m_Prototype.className, path, countAt,
                                    countAt + 4, 0, false, 4 + element.children.back().byteSize});
    }

    // A reference's two identifiers are its children's first bytes.
    void RecordReference(const TypeTree& node, const std::string& path)
    {
        const TypeTree& pathID = node.children.back();
        if (m_Shapes == nullptr || (pathID.byteSize != 4 && pathID.byteSize != 8) ||
            m_Position + 4 + uint64_t(pathID.byteSize) > m_Bytes.size())
            return;
        StoredReference reference;
        reference.file = m_Prototype.file;
        reference.objectID = m_Prototype.objectID;
        reference.className = m_Prototype.className;
        reference.path = path;
        reference.targetClass = node.typeName.substr(5, node.typeName.size() - 6);
        reference.position = m_Prototype.position + m_Position;
        reference.pathIDSize = pathID.byteSize;
        std::memcpy(&reference.fileID, &m_Bytes[m_Position], 4);
        reference.pathID = 0;
        if (pathID.byteSize == 4)
        {
            SInt32 narrow = 0;
            std::memcpy(&narrow, &m_Bytes[m_Position + 4], 4);
            reference.pathID = narrow;
        }
        else
            std::memcpy(&reference.pathID, &m_Bytes[m_Position + 4], 8);
        m_Shapes->references.push_back(reference);
    }

    void Record(const std::string& path, int byteSize, StoredKind kind, uint64_t at, bool boolean = false)
    {
        StoredField field = m_Prototype;
        field.boolean = boolean;
        field.path = path;
        field.byteSize = byteSize;
        field.kind = kind;
        field.bytesAfter = m_Bytes.size() - at - byteSize;
        field.position += at;
        m_Out.push_back(field);
    }

    const std::vector<UInt8>& m_Bytes;
    StoredField m_Prototype;
    std::vector<StoredField>& m_Out;
    StoredInventory* m_Shapes;
    uint64_t m_Position = 0;
    bool m_EmptyReferenceArrays = false;
};

// The bundle's scripts bound to their classes by the managed runtime, from
// the bundle's own assemblies: nothing stored describes a script's fields,
// its class lays them out.
class ScriptLayouts
{
public:
    // Loads the bundle's assemblies and reads and binds every script of the
    // files; without the runtime no script has a layout (said once).
    void Start(const std::string& dataFolder, const std::vector<std::string>& names)
    {
        // The manager loads its assemblies before any script exists.
        std::vector<std::string> assemblies;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder + "/Managed", error))
            if (entry.is_regular_file() && entry.path().extension() == ".dll")
                assemblies.push_back(entry.path().filename().string());
        std::sort(assemblies.begin(), assemblies.end());
        std::string failure;
        if (assemblies.empty() || !LoadManagedAssemblies(dataFolder + "/Managed", assemblies, failure))
        {
            if (!assemblies.empty())
                ErrorString("Script fields are read as words: " + failure);
            return;
        }
        for (const std::string& name : names)
        {
            SerializedFile file;
            if (!OpenStoredFile(file, dataFolder + "/" + name))
                continue;
            for (const ObjectInfo& info : file.GetObjectTable())
            {
                if (info.classID != ClassID(MonoScript) || info.isDestroyed != 0)
                    continue;
                // Made first, so that it has an identifier a reference can name.
                Object* object = Object::Produce(ClassID(MonoScript), 0, nullptr, CreateNormal);
                file.ReadObject(info.localIdentifier, 0, CreateNormal, false, &object);
                MonoScript* script = static_cast<MonoScript*>(object);
                script->AwakeFromLoad(kAwakeFromCreate);
                LayOut(name + "#" + std::to_string(info.localIdentifier), *script);
                DestroySingleObject(script);
            }
        }
        // Its work is done: the bundle's own manager is read later as data.
        if (MonoManager* manager = GetMonoManagerPtr())
            DestroySingleObject(manager);
    }

    // The tree of a script component of the script's class: its base
    // fields and its script's; null when the script has no layout.
    const TypeTree* TreeOf(const std::string& scriptKey) const
    {
        const auto found = m_Trees.find(scriptKey);
        return found != m_Trees.end() ? &found->second : nullptr;
    }

private:
    // Laid out while the manager that loaded the assemblies is the only one:
    // reading the bundle's own manager later, to describe it, ends it.
    void LayOut(const std::string& key, MonoScript& script)
    {
        if (script.GetClass() == nullptr)
            return;
        // A component of its own, as the data tool makes them.
        MonoBehaviour* behaviour =
            static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, nullptr, CreateNormal));
        behaviour->SetScript(PPtr<MonoScript>(&script));
        if (behaviour->GetInstance() != nullptr)
            GenerateTypeTree(*behaviour, m_Trees[key], kReadWriteFromSerializedFile);
        DestroySingleObject(behaviour);
    }

    std::map<std::string, TypeTree> m_Trees;
};

// Scripts by "file#localIdentifier" -> their class name, and for every
// script component the script it names, so that its words read as
// "Player [word at 28]".
struct ScriptNames
{
    std::map<std::string, std::string> classOf;
    std::vector<std::pair<size_t, std::string>> componentScripts;  // first field of the component -> script key
};

std::string FileNameOf(const std::string& path)
{
    return fs::path(path).filename().string();
}

// A script's class name: the characters after its m_ClassName count.
void NoteScript(const std::vector<StoredField>& fields, const std::string& contents, const std::string& key,
                ScriptNames& names)
{
    for (const StoredField& field : fields)
    {
        if (field.path != "m_ClassName.Array.size")
            continue;
        SInt32 length = 0;
        std::memcpy(&length, &contents[field.position], 4);
        if (length > 0 && field.position + 4 + uint64_t(length) <= contents.size())
            names.classOf[key] = contents.substr(field.position + 4, size_t(length));
    }
}

// A script component's layout past its base fields: the references and
// arrays its script's class lays out (empty reference arrays among them).
void AddScriptShapes(const ScriptLayouts& layouts, const std::string& scriptKey,
                     const std::vector<UInt8>& bytes, const StoredField& prototype, uint64_t baseEnd,
                     StoredInventory& inventory)
{
    const TypeTree* tree = layouts.TreeOf(scriptKey);
    if (tree == nullptr)
        return;
    StoredInventory found;
    std::vector<StoredField> unused;
    TreeWalk walk(bytes, prototype, unused, &found);
    walk.RecordEmptyReferenceArrays();
    if (!walk.Walk(*tree, "", true))
        return;
    for (const StoredReference& reference : found.references)
        if (reference.position >= prototype.position + baseEnd)
            inventory.references.push_back(reference);
    for (const StoredArray& array : found.arrays)
        if (array.countAt >= baseEnd)
            inventory.arrays.push_back(array);
}

void EnumerateObject(SerializedFile& file, const std::string& name, const std::string& contents,
                     const ObjectInfo& info, StoredInventory& inventory, ScriptNames& names,
                     const ScriptLayouts& layouts)
{
    std::vector<StoredField>& out = inventory.fields;
    if (info.isDestroyed != 0 || uint64_t(info.byteStart) + uint64_t(info.byteSize) > contents.size())
        return;
    std::vector<UInt8> bytes(contents.begin() + info.byteStart, contents.begin() + info.byteStart + info.byteSize);
    StoredField prototype;
    prototype.file = name;
    prototype.objectID = info.localIdentifier;
    prototype.classID = info.classID;
    prototype.className = Object::ClassIDToString(info.classID);
    prototype.position = info.byteStart;

    inventory.objects.push_back({name, info.localIdentifier, int(info.classID), prototype.className,
                                 uint64_t(info.byteStart), uint64_t(info.byteSize)});
    Object* object = nullptr;
    file.ReadObject(info.localIdentifier, 0, CreateNormal, false, &object);
    std::vector<StoredField> fields;
    const size_t referencesBefore = inventory.references.size(), arraysBefore = inventory.arrays.size();
    TreeWalk walk(bytes, prototype, fields, &inventory);
    bool described = false;
    if (object != nullptr)
    {
        TypeTree tree;
        GenerateTypeTree(*object, tree, kReadWriteFromSerializedFile);
        described = walk.Walk(tree, "", true);
    }
    if (!described)
    {
        inventory.references.resize(referencesBefore);
        inventory.arrays.resize(arraysBefore);
    }
    // A script component's fields after its base fields are its script's: the
    // script reference names the layout its words follow.
    SInt32 scriptFile = -1;
    std::string scriptKey;
    for (const StoredField& field : fields)
        if (field.path == "m_Script.m_FileID" || field.path == "m_Script.m_PathID")
        {
            SInt32 value = 0;
            std::memcpy(&value, &contents[field.position], 4);
            prototype.group += (prototype.group.empty() ? "script " : ":") + std::to_string(value);
            if (field.path == "m_Script.m_FileID")
                scriptFile = value;
            else if (scriptFile == 0)
                scriptKey = name + "#" + std::to_string(value);
            else if (scriptFile > 0 && size_t(scriptFile) <= file.GetExternalRefs().size())
                scriptKey = FileNameOf(file.GetExternalRefs()[scriptFile - 1].pathName) + "#" + std::to_string(value);
        }
    if (!scriptKey.empty())
        names.componentScripts.push_back({out.size(), scriptKey});
    if (described && !scriptKey.empty())
        AddScriptShapes(layouts, scriptKey, bytes, prototype, walk.GetPosition(), inventory);
    if (object != nullptr)
        DestroySingleObject(object);
    NoteScript(fields, contents, name + "#" + std::to_string(info.localIdentifier), names);
    for (StoredField& field : fields)
        field.group = prototype.group;
    if (!described)
    {
        fields.clear();
        TreeWalk words(bytes, prototype, fields);
        words.RecordWordsFrom(0);
    }
    else
    {
        TreeWalk words(bytes, prototype, fields);
        words.RecordWordsFrom(walk.GetPosition());
    }
    out.insert(out.end(), fields.begin(), fields.end());
}

} // namespace

bool OpenStoredFile(SerializedFile& file, const std::string& path)
{
    return file.InitializeRead(path, ResourceImageGroup(), 1 << 16, 4, 0) ||
           file.InitializeRead(path, ResourceImageGroup(), 1 << 16, 4, kBuiltinResourcesOption);
}

StoredInventory InventoryOf(const std::string& dataFolder, bool scriptLayouts)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());

    StoredInventory inventory;
    std::vector<StoredField>& fields = inventory.fields;
    ScriptNames scripts;
    ScriptLayouts layouts;
    if (scriptLayouts)
        layouts.Start(dataFolder, names);
    for (const std::string& name : names)
    {
        const std::string path = dataFolder + "/" + name;
        SerializedFile file;
        std::string contents;
        if (!OpenStoredFile(file, path) || !ReadStringFromFile(&contents, path))
            continue;
        inventory.files.push_back(name);
        for (const FileIdentifier& external : file.GetExternalRefs())
            inventory.externals[name].push_back(FileNameOf(external.pathName));
        for (const ObjectInfo& info : file.GetObjectTable())
            EnumerateObject(file, name, contents, info, inventory, scripts, layouts);
    }
    for (const auto& [first, script] : scripts.componentScripts)
    {
        const auto found = scripts.classOf.find(script);
        for (size_t i = first; found != scripts.classOf.end() && i < fields.size() &&
                               fields[i].file == fields[first].file && fields[i].objectID == fields[first].objectID;
             ++i)
            fields[i].scriptClass = found->second;
    }
    return inventory;
}

std::vector<StoredField> EnumerateStoredFields(const std::string& dataFolder, std::vector<std::string>* files)
{
    StoredInventory inventory = InventoryOf(dataFolder);
    if (files != nullptr)
        files->insert(files->end(), inventory.files.begin(), inventory.files.end());
    return std::move(inventory.fields);
}
