#include "Tools/StoredFieldMutator/StoredFieldShapes.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// What a whole shape adds to its file: past the memory budget's scale the
// input's own size, not its shape, would be measured; a tenth of it is
// played too, to see the cost per element grow. Its records, arrays and
// texts grow to kGrownBytes; an array grown together in many objects of one
// class is grown in at most kProductObjects of them, their growth shared.
const uint32_t kGrownBytes = 256 * 1024;
// What a record costs the file beside its bytes: its entry in the object
// table. A record of no bytes (a manager with no fields) still costs that.
const uint64_t kTableEntryBytes = 20;
const size_t kProductObjects = 16;
// A component's copies listed by their game object: a list's cost past its
// bytes shows only at tens of thousands of entries (a scan of the list per
// entry is 0.1 s at 4,000 and 65 s at 100,000), so these add more.
const uint32_t kListedBytes = 32 * kGrownBytes;
// The scale of a game object's copies that name a heavy asset: another than
// the stored one, so that what is derived per scale is derived again.
const float kCopyScale = 2.0f;
// What those copies and the heavy asset add together, half each: their cost
// is the product of the two, which passes a budget that grows with the
// bytes only where the bytes are many.
const uint32_t kHeavyCopyBytes = 4 * kGrownBytes;
const float kCopySpacing = 10.0f;
const uint32_t kCopyRow = 40;
// The characters that size text work, repeated to the grown length.
const char kTextFiller[] = "\t<b>\n\t</b>\r\n<size=999>\t\t</size>\n";

using ObjectKey = std::pair<std::string, int64_t>;  // file, local identifier

struct Index
{
    std::map<ObjectKey, const StoredObject*> objects;
    std::map<ObjectKey, int64_t> gameObjectOf;  // holder -> its m_GameObject (same file)
    std::map<ObjectKey, int64_t> transformOf;   // game object -> its transform
    std::map<ObjectKey, int64_t> fatherOf;      // transform -> its father
    std::map<std::string, int64_t> highestID;   // file -> largest local identifier
};

Index IndexOf(const StoredInventory& inventory)
{
    Index index;
    for (const StoredObject& object : inventory.objects)
    {
        index.objects[{object.file, object.objectID}] = &object;
        int64_t& highest = index.highestID[object.file];
        highest = std::max<int64_t>(highest, object.objectID);
    }
    for (const StoredReference& reference : inventory.references)
    {
        if (reference.fileID != 0 || reference.pathID == 0)
            continue;
        const ObjectKey holder{reference.file, reference.objectID};
        if (reference.path == "m_GameObject")
        {
            index.gameObjectOf[holder] = reference.pathID;
            if (reference.className == "Transform")
                index.transformOf[{reference.file, reference.pathID}] = reference.objectID;
        }
        else if (reference.path == "m_Father" && reference.className == "Transform")
            index.fatherOf[holder] = reference.pathID;
    }
    return index;
}

const StoredObject* Find(const Index& index, const std::string& file, int64_t id)
{
    const auto found = index.objects.find({file, id});
    return found == index.objects.end() ? nullptr : found->second;
}

// The object a reference names, when the bundle holds it.
const StoredObject* TargetOf(const StoredInventory& inventory, const Index& index, const StoredReference& reference)
{
    if (reference.fileID == 0)
        return Find(index, reference.file, reference.pathID);
    const auto externals = inventory.externals.find(reference.file);
    if (externals == inventory.externals.end() || reference.fileID < 0 ||
        size_t(reference.fileID) > externals->second.size())
        return nullptr;
    return Find(index, externals->second[reference.fileID - 1], reference.pathID);
}

std::string ClassNamed(const StoredInventory& inventory, const Index& index, const StoredReference& reference)
{
    const StoredObject* target = TargetOf(inventory, index, reference);
    return target != nullptr ? target->className : reference.targetClass;
}

ShapeCase Shape(ShapeAxis axis, const std::string& file, const std::string& className, const std::string& what)
{
    return ShapeCase{axis, file, className, what, {}, {}, 0, 0, {}, 0, 0, {}, SIZE_MAX, 0};
}

ReferenceWrite Naming(const StoredReference& reference, int32_t fileID, int64_t pathID)
{
    return {reference.position, reference.pathIDSize, fileID, pathID};
}

// The game object of a holder: its m_GameObject, or itself for a game object; 0 for none.
int64_t GameObjectOf(const Index& index, const std::string& file, int64_t holder)
{
    const auto gameObject = index.gameObjectOf.find({file, holder});
    if (gameObject != index.gameObjectOf.end())
        return gameObject->second;
    const StoredObject* object = Find(index, file, holder);
    return object != nullptr && object->className == "GameObject" ? holder : 0;
}

// The father of the holder's transform, as the kind of object the reference
// names (its game object for a game object reference); 0 for a root.
int64_t AncestorOf(const Index& index, const StoredReference& reference, bool namesGameObject)
{
    const auto transform = index.transformOf.find({reference.file, GameObjectOf(index, reference.file, reference.objectID)});
    if (transform == index.transformOf.end())
        return 0;
    const auto father = index.fatherOf.find({reference.file, transform->second});
    if (father == index.fatherOf.end())
        return 0;
    return namesGameObject ? GameObjectOf(index, reference.file, father->second) : father->second;
}

// The targets of the references axis for one reference, each with its name.
std::vector<std::pair<std::string, ReferenceWrite>> ReferenceTargets(const StoredInventory& inventory, const Index& index,
                                                                    const StoredReference& reference)
{
    std::vector<std::pair<std::string, ReferenceWrite>> targets;
    targets.push_back({"its holder", Naming(reference, 0, reference.objectID)});
    const int64_t gameObject = GameObjectOf(index, reference.file, reference.objectID);
    if (gameObject != 0 && gameObject != reference.objectID)
        targets.push_back({"its game object", Naming(reference, 0, gameObject)});
    const std::string named = ClassNamed(inventory, index, reference);
    const int64_t ancestor = AncestorOf(index, reference, named == "GameObject");
    if (ancestor != 0)
        targets.push_back({"an ancestor", Naming(reference, 0, ancestor)});
    const StoredObject* current = TargetOf(inventory, index, reference);
    for (const StoredObject& object : inventory.objects)
        if (object.file == reference.file && object.className == named && &object != current)
        {
            targets.push_back({"another " + named, Naming(reference, 0, object.objectID)});
            break;
        }
    const auto externals = inventory.externals.find(reference.file);
    bool elsewhere = false;
    for (size_t file = 0; externals != inventory.externals.end() && file < externals->second.size() && !elsewhere; ++file)
        for (const StoredObject& object : inventory.objects)
            if (object.file == externals->second[file] && object.className == named && &object != current)
            {
                targets.push_back({"a " + named + " of " + object.file, Naming(reference, int32_t(file + 1), object.objectID)});
                elsewhere = true;
                break;
            }
    const auto highest = index.highestID.find(reference.file);
    targets.push_back({"a missing object",
                       Naming(reference, 0, (highest == index.highestID.end() ? 0 : highest->second) + 1000)});
    return targets;
}

bool Wanted(const std::vector<std::string>& files, const std::string& file)
{
    return files.empty() || std::find(files.begin(), files.end(), file) != files.end();
}

using ByClass = std::map<std::string, std::vector<ShapeCase>>;

// One reference of each (holder class, path) group, chosen by seed, at each target.
void AddReferenceCases(const StoredInventory& inventory, const Index& index, const std::vector<std::string>& files,
                       uint64_t seed, ByClass& cases)
{
    std::map<std::string, std::vector<const StoredReference*>> groups;
    for (const StoredReference& reference : inventory.references)
        if (Wanted(files, reference.file))
            groups[reference.className + "." + reference.path].push_back(&reference);
    for (const auto& [group, references] : groups)
    {
        // From the seed's pick on, the first holder with an ancestor: every target is then drawn.
        size_t pick = seed % references.size();
        for (size_t step = 0; step < references.size(); ++step)
        {
            const StoredReference& candidate = *references[(seed + step) % references.size()];
            if (AncestorOf(index, candidate, ClassNamed(inventory, index, candidate) == "GameObject") != 0)
            {
                pick = (seed + step) % references.size();
                break;
            }
        }
        const StoredReference& reference = *references[pick];
        for (const auto& [name, write] : ReferenceTargets(inventory, index, reference))
        {
            ShapeCase shape = Shape(ShapeAxis::References, reference.file, reference.className,
                                    "object " + std::to_string(reference.objectID) + " " + reference.path + " names " + name);
            shape.writes.push_back(write);
            cases[reference.className].push_back(shape);
        }
    }
}

// One array of each (class, path) that the predicate takes, chosen by seed.
template <typename Predicate>
std::vector<size_t> OneArrayOfEachField(const StoredInventory& inventory, const std::vector<std::string>& files,
                                        uint64_t seed, Predicate taken)
{
    std::map<std::string, std::vector<size_t>> fields;
    for (size_t a = 0; a < inventory.arrays.size(); ++a)
        if (Wanted(files, inventory.arrays[a].file) && taken(inventory.arrays[a]))
            fields[inventory.arrays[a].className + "." + inventory.arrays[a].path].push_back(a);
    std::vector<size_t> chosen;
    for (const auto& [field, arrays] : fields)
        chosen.push_back(arrays[seed % arrays.size()]);
    return chosen;
}

// Each empty reference array (a script's, as its class lays it out) of a
// (class, path) given one element naming its holder: a list that names the
// object that walks it.
void AddFilledArrayCases(const StoredInventory& inventory, const std::vector<std::string>& files, uint64_t seed,
                         ByClass& cases)
{
    const auto empty = [](const StoredArray& array) { return array.emptyReferenceBytes != 0; };
    for (size_t chosen : OneArrayOfEachField(inventory, files, seed, empty))
    {
        const StoredArray& array = inventory.arrays[chosen];
        ShapeCase shape = Shape(ShapeAxis::References, array.file, array.className,
                                "object " + std::to_string(array.objectID) + " " + array.path +
                                    " given one element naming its holder");
        shape.filledArray = chosen;
        shape.filledWith = array.objectID;
        cases[array.className].push_back(shape);
    }
}

// Whole copies of an array's elements that add about the given bytes,
// keeping the object's four-byte alignment; 0 when none fit.
uint64_t ElementCopies(const StoredArray& array, uint64_t bytes)
{
    const uint64_t block = array.elementsEnd - (array.countAt + 4);
    if (block == 0)
        return 0;
    uint64_t copies = std::min<uint64_t>(bytes / block, (INT32_MAX / uint64_t(std::max(array.count, 1))) - 1);
    if (block % 4 != 0)
        copies -= copies % 4;
    return copies;
}

// A game object's stored component list: pairs of a class ID and a reference.
struct ComponentList
{
    const StoredArray* array = nullptr;
    uint64_t elementSize = 0;
    int pathIDSize = 0;
};

ComponentList ComponentListOf(const StoredArray& array)
{
    ComponentList list;
    list.array = &array;
    list.elementSize = (array.elementsEnd - array.countAt - 4) / uint64_t(array.count);
    list.pathIDSize = int(list.elementSize) - 8;
    return list;
}

// An object that names nothing, so that its record means the same in any file.
bool NamesNothing(const StoredInventory& inventory, const StoredObject& object)
{
    for (const StoredReference& reference : inventory.references)
        if (reference.file == object.file && reference.objectID == object.objectID && reference.pathID != 0)
            return false;
    return true;
}

// The largest record of a class that can be brought into another file.
const StoredObject* HeaviestOf(const StoredInventory& inventory, const std::string& className)
{
    const StoredObject* heaviest = nullptr;
    for (const StoredObject& object : inventory.objects)
        if (object.className == className && (object.byteSize + kTableEntryBytes) * 10 <= kGrownBytes &&
            (heaviest == nullptr || object.byteSize > heaviest->byteSize) && NamesNothing(inventory, object))
            heaviest = &object;
    return heaviest;
}

// A game object's copies at another scale, each asset their components name
// (a mesh, a material) replaced by the heaviest of its class, brought into
// the file, and one of its arrays grown: holders x the asset's elements, for
// each array of the asset in turn. Half the bytes go to the copies, half to
// the asset.
void AddHeavyCopyCases(const StoredInventory& inventory, const Index& index, const ShapeCase& copy, uint64_t groupBytes,
                       std::vector<ShapeCase>& cases)
{
    std::set<int64_t> group(copy.copiedWith.begin(), copy.copiedWith.end());
    group.insert(copy.copiedObject);
    std::map<std::string, std::vector<uint64_t>> namingsByClass;
    for (const StoredReference& reference : inventory.references)
    {
        if (reference.file != copy.file || group.count(reference.objectID) == 0 || reference.path == "m_GameObject")
            continue;
        const StoredObject* target = TargetOf(inventory, index, reference);
        if (target == nullptr || target->className == "GameObject" ||
            index.gameObjectOf.count({target->file, target->objectID}) != 0)
            continue;  // the copies' own objects, their father, another component
        namingsByClass[target->className].push_back(reference.position);
    }
    for (const auto& [assetClass, namings] : namingsByClass)
    {
        const StoredObject* heaviest = HeaviestOf(inventory, assetClass);
        if (heaviest == nullptr)
            continue;
        AssetImport import{heaviest->file, heaviest->objectID, heaviest->classID, heaviest->byteStart,
                           heaviest->byteSize, SIZE_MAX, 0, namings};
        std::vector<size_t> grown;
        for (size_t a = 0; a < inventory.arrays.size(); ++a)
        {
            const StoredArray& array = inventory.arrays[a];
            if (array.file == heaviest->file && array.objectID == heaviest->objectID && !array.text &&
                ElementCopies(array, kGrownBytes / 2 / 10) != 0)
                grown.push_back(a);
        }
        if (grown.empty())
            grown.push_back(SIZE_MAX);
        for (size_t array : grown)
        {
            ShapeCase shape = copy;
            shape.copies = uint32_t(kHeavyCopyBytes / 2 / groupBytes);
            shape.copyScale = kCopyScale;
            import.grownArray = array;
            import.addedBytes = array == SIZE_MAX ? 0 : kHeavyCopyBytes / 2;
            shape.imports = {import};
            shape.what += " at scale 2, each naming " + assetClass + " " + std::to_string(heaviest->objectID) +
                          " of " + heaviest->file +
                          (array == SIZE_MAX ? std::string() : " with its " + inventory.arrays[array].path + " repeated");
            cases.push_back(shape);
        }
    }
}

// Components repeated, each copy listed by its game object: one game object
// of many components of one class, for each class.
void AddListedCopyCases(const StoredInventory& inventory, const Index& index, const std::vector<std::string>& files,
                        uint64_t seed, ByClass& cases)
{
    std::map<ObjectKey, const StoredArray*> componentArrays;
    for (const StoredArray& array : inventory.arrays)
        if (array.className == "GameObject" && array.path == "m_Component.Array")
            componentArrays[{array.file, array.objectID}] = &array;
    std::map<std::string, std::vector<std::pair<const StoredObject*, const StoredArray*>>> byClass;
    for (const auto& [holder, gameObject] : index.gameObjectOf)
    {
        const StoredObject* component = Find(index, holder.first, holder.second);
        const auto list = componentArrays.find({holder.first, gameObject});
        if (component == nullptr || !Wanted(files, holder.first) || component->className == "Transform" ||
            list == componentArrays.end())
            continue;
        const int pathIDSize = ComponentListOf(*list->second).pathIDSize;
        if (pathIDSize == 4 || pathIDSize == 8)
            byClass[component->className].push_back({component, list->second});
    }
    for (const auto& [name, components] : byClass)
    {
        const auto& [component, list] = components[seed % components.size()];
        const uint64_t bytes = component->byteSize + kTableEntryBytes + ComponentListOf(*list).elementSize;
        ShapeCase shape = Shape(ShapeAxis::Duplicates, component->file, name,
                                "object " + std::to_string(component->objectID) +
                                    "'s record repeated, each copy listed by game object " +
                                    std::to_string(list->objectID));
        shape.copiedObject = component->objectID;
        shape.listedBy = list->objectID;
        shape.copies = uint32_t(kListedBytes / bytes);
        cases[name].push_back(shape);
    }
}

// Game objects without children (a child keeps its father, which lists its
// copies as it loads) whose component list names just the components that
// name them: repeated with their components, for each class of component
// they hold (colliders, bodies, renderers piled at one point); and again at
// another scale, naming the heaviest asset of each class their components
// name (AddHeavyCopyCases).
void AddGameObjectCopyCases(const StoredInventory& inventory, const Index& index, const std::vector<std::string>& files,
                            uint64_t seed, ByClass& cases)
{
    std::map<ObjectKey, std::vector<int32_t>> componentsOf;
    for (const auto& [holder, gameObject] : index.gameObjectOf)
        componentsOf[{holder.first, gameObject}].push_back(int32_t(holder.second));
    std::map<ObjectKey, const StoredArray*> componentArrays;
    std::set<ObjectKey> fathers;
    for (const StoredArray& array : inventory.arrays)
    {
        if (array.className == "GameObject" && array.path == "m_Component.Array")
            componentArrays[{array.file, array.objectID}] = &array;
        else if (array.className == "Transform" && array.path == "m_Children.Array")
            fathers.insert({array.file, array.objectID});
    }
    std::map<std::string, std::vector<const StoredObject*>> byComponentClass;
    for (const StoredObject& object : inventory.objects)
    {
        const ObjectKey key{object.file, object.objectID};
        const auto transform = index.transformOf.find(key);
        const auto components = componentsOf.find(key);
        const auto list = componentArrays.find(key);
        if (!Wanted(files, object.file) || object.className != "GameObject" || transform == index.transformOf.end() ||
            fathers.count({object.file, transform->second}) != 0 || components == componentsOf.end() ||
            list == componentArrays.end() || size_t(list->second->count) != components->second.size())
            continue;
        const int pathIDSize = ComponentListOf(*list->second).pathIDSize;
        if (pathIDSize != 4 && pathIDSize != 8)
            continue;
        for (int32_t component : components->second)
            if (const StoredObject* held = Find(index, object.file, component))
                byComponentClass[held->className].push_back(&object);
    }
    for (const auto& [name, gameObjects] : byComponentClass)
    {
        const StoredObject& gameObject = *gameObjects[seed % gameObjects.size()];
        const std::vector<int32_t>& components = componentsOf[{gameObject.file, gameObject.objectID}];
        uint64_t bytes = gameObject.byteSize + kTableEntryBytes;
        for (int32_t component : components)
            bytes += Find(index, gameObject.file, component)->byteSize + kTableEntryBytes;
        if (name == "Transform" || bytes * 10 > kGrownBytes)
            continue;
        ShapeCase shape = Shape(ShapeAxis::Duplicates, gameObject.file, name,
                                "game object " + std::to_string(gameObject.objectID) + " repeated with its " +
                                    std::to_string(components.size()) + " components");
        shape.copiedObject = gameObject.objectID;
        shape.copiedWith = components;
        shape.copies = uint32_t(kGrownBytes / bytes);
        cases[name].push_back(shape);
        // Copies holding only the class's components and their transform,
        // so that what is measured is what those derive.
        shape.copiedWith.clear();
        uint64_t keptBytes = gameObject.byteSize + kTableEntryBytes;
        for (int32_t component : components)
        {
            const StoredObject* held = Find(index, gameObject.file, component);
            if (held->className != name && held->className != "Transform")
                continue;
            shape.copiedWith.push_back(component);
            keptBytes += held->byteSize + kTableEntryBytes;
        }
        shape.what = "game object " + std::to_string(gameObject.objectID) + " repeated with its " + name + " alone";
        AddHeavyCopyCases(inventory, index, shape, keptBytes, cases[name]);
    }
}

void AddDuplicateCases(const StoredInventory& inventory, const Index& index, const std::vector<std::string>& files,
                       uint64_t seed, ByClass& cases)
{
    // One object of each class repeated.
    std::map<std::string, std::vector<const StoredObject*>> objectsByClass;
    for (const StoredObject& object : inventory.objects)
        if (Wanted(files, object.file) && (object.byteSize + kTableEntryBytes) * 10 <= kGrownBytes)
            objectsByClass[object.className].push_back(&object);
    for (const auto& [name, objects] : objectsByClass)
    {
        const StoredObject& object = *objects[seed % objects.size()];
        ShapeCase shape = Shape(ShapeAxis::Duplicates, object.file, name,
                                "object " + std::to_string(object.objectID) + "'s record repeated");
        shape.copiedObject = object.objectID;
        shape.copies = uint32_t(kGrownBytes / (object.byteSize + kTableEntryBytes));
        cases[name].push_back(shape);
    }
    AddGameObjectCopyCases(inventory, index, files, seed, cases);
    AddListedCopyCases(inventory, index, files, seed, cases);
    // One array of each (class, path) with its elements repeated.
    std::map<std::string, std::vector<size_t>> arrays;
    for (size_t a = 0; a < inventory.arrays.size(); ++a)
        if (Wanted(files, inventory.arrays[a].file) && !inventory.arrays[a].text)
            arrays[inventory.arrays[a].className + "." + inventory.arrays[a].path].push_back(a);
    for (const auto& [key, found] : arrays)
    {
        const StoredArray& array = inventory.arrays[found[seed % found.size()]];
        if (ElementCopies(array, kGrownBytes / 10) == 0)
            continue;
        ShapeCase shape = Shape(ShapeAxis::Duplicates, array.file, array.className,
                                "object " + std::to_string(array.objectID) + " " + array.path + "'s " +
                                    std::to_string(array.count) + " elements repeated");
        shape.growths.push_back({found[seed % found.size()], kGrownBytes});
        cases[array.className].push_back(shape);
    }
    // Every holder of one reference field in a file naming the heaviest
    // object that field names anywhere.
    std::map<std::string, std::vector<const StoredReference*>> groups;
    for (const StoredReference& reference : inventory.references)
        if (Wanted(files, reference.file) && TargetOf(inventory, index, reference) != nullptr)
            groups[reference.file + " " + reference.className + "." + reference.path].push_back(&reference);
    for (const auto& [group, references] : groups)
    {
        const StoredReference* heaviest = references.front();
        for (const StoredReference* reference : references)
            if (TargetOf(inventory, index, *reference)->byteSize > TargetOf(inventory, index, *heaviest)->byteSize)
                heaviest = reference;
        if (references.size() < 2)
            continue;
        const StoredObject& target = *TargetOf(inventory, index, *heaviest);
        ShapeCase shape = Shape(ShapeAxis::Duplicates, heaviest->file, heaviest->className,
                                std::to_string(references.size()) + " " + heaviest->className + "." + heaviest->path +
                                    " name one " + target.className + " of " + std::to_string(target.byteSize) + " bytes");
        for (const StoredReference* reference : references)
            shape.writes.push_back(Naming(*reference, heaviest->fileID, heaviest->pathID));
        cases[heaviest->className].push_back(shape);
    }
}

bool Apart(const StoredArray& first, const StoredArray& second)
{
    return first.elementsEnd <= second.countAt || second.elementsEnd <= first.countAt;
}

void AddProductCases(const StoredInventory& inventory, const std::vector<std::string>& files, uint64_t seed,
                     ByClass& cases)
{
    // Arrays by object, and by (class, path) over objects.
    std::map<ObjectKey, std::vector<size_t>> byObject;
    std::map<std::string, std::vector<size_t>> byField;
    for (size_t a = 0; a < inventory.arrays.size(); ++a)
    {
        const StoredArray& array = inventory.arrays[a];
        if (!Wanted(files, array.file) || array.text || ElementCopies(array, kGrownBytes / 10 / kProductObjects) == 0)
            continue;
        byObject[{array.file, array.objectID}].push_back(a);
        byField[array.file + " " + array.className + "." + array.path].push_back(a);
    }
    // Two arrays of one object: one object of each class, each pair of its arrays.
    std::map<std::string, std::vector<const std::vector<size_t>*>> objectsByClass;
    for (const auto& [object, arrays] : byObject)
        if (arrays.size() >= 2)
            objectsByClass[inventory.arrays[arrays.front()].className].push_back(&arrays);
    for (const auto& [name, objects] : objectsByClass)
    {
        const std::vector<size_t>& arrays = *objects[seed % objects.size()];
        for (size_t i = 0; i < arrays.size(); ++i)
            for (size_t j = i + 1; j < arrays.size(); ++j)
            {
                const StoredArray& first = inventory.arrays[arrays[i]];
                const StoredArray& second = inventory.arrays[arrays[j]];
                if (!Apart(first, second))
                    continue;
                ShapeCase shape = Shape(ShapeAxis::Products, first.file, name,
                                        "object " + std::to_string(first.objectID) + " " + first.path + " and " +
                                            second.path + " repeated together");
                shape.growths.push_back({arrays[i], kGrownBytes / 2});
                shape.growths.push_back({arrays[j], kGrownBytes / 2});
                cases[name].push_back(shape);
            }
    }
    // One array in many objects of a class.
    for (const auto& [field, arrays] : byField)
    {
        if (arrays.size() < 2)
            continue;
        const StoredArray& first = inventory.arrays[arrays.front()];
        ShapeCase shape = Shape(ShapeAxis::Products, first.file, first.className, "");
        const size_t objects = std::min(arrays.size(), kProductObjects);
        for (size_t a = 0; a < objects; ++a)
            shape.growths.push_back({arrays[a], uint32_t(kGrownBytes / objects)});
        shape.what = first.path + " repeated in " + std::to_string(objects) + " objects";
        cases[first.className].push_back(shape);
    }
}

void AddByteCases(const StoredInventory& inventory, const std::vector<std::string>& files, uint64_t seed, ByClass& cases)
{
    const auto text = [](const StoredArray& array) { return array.text; };
    for (size_t chosen : OneArrayOfEachField(inventory, files, seed, text))
    {
        const StoredArray& array = inventory.arrays[chosen];
        ShapeCase shape = Shape(ShapeAxis::Bytes, array.file, array.className,
                                "object " + std::to_string(array.objectID) + " " + array.path +
                                    " grown with tabs, tags and line breaks");
        shape.growths.push_back({chosen, kGrownBytes});
        cases[array.className].push_back(shape);
    }
}

void WriteReference(std::string& bytes, uint64_t at, const ReferenceWrite& write)
{
    std::memcpy(&bytes[at], &write.fileID, 4);
    if (write.pathIDSize == 8)
        std::memcpy(&bytes[at + 4], &write.pathID, 8);
    else
    {
        const int32_t narrow = int32_t(write.pathID);
        std::memcpy(&bytes[at + 4], &narrow, 4);
    }
}

// The object's bytes with its arrays grown, each by a divisor's share of
// its growth, the last first so that earlier places hold; added counts the
// bytes added.
std::string GrowArrays(const StoredInventory& inventory, std::string bytes, std::vector<ArrayGrowth> growths,
                       uint32_t divisor, uint64_t& added)
{
    std::sort(growths.begin(), growths.end(), [&](const ArrayGrowth& a, const ArrayGrowth& b) {
        return inventory.arrays[a.array].countAt > inventory.arrays[b.array].countAt;
    });
    for (const ArrayGrowth& growth : growths)
    {
        const StoredArray& array = inventory.arrays[growth.array];
        const size_t first = size_t(array.countAt + 4), end = size_t(array.elementsEnd);
        const uint64_t wanted = growth.addedBytes / divisor;
        std::string more;
        int32_t count = array.count;
        if (array.text)
        {
            for (size_t i = 0; i < (wanted & ~uint64_t(3)); ++i)
                more += kTextFiller[i % (sizeof(kTextFiller) - 1)];
            count += int32_t(more.size());
        }
        else
        {
            const uint64_t copies = ElementCopies(array, wanted);
            for (uint64_t i = 0; i < copies; ++i)
                more += bytes.substr(first, end - first);
            count += int32_t(copies) * array.count;
        }
        bytes.insert(end, more);
        std::memcpy(&bytes[size_t(array.countAt)], &count, 4);
        added += more.size();
    }
    return bytes;
}

// The copy's transform at the shape's scale, and then placed apart on a
// grid of kCopySpacing: piled at one point, every pair of copies would
// touch, and their contacts, not what each copy derives, would be measured.
void ScaleCopy(const StoredInventory& inventory, const ShapeCase& shape, int64_t id, uint64_t start, uint32_t copy,
               std::string& bytes)
{
    if (shape.copyScale == 0)
        return;
    const float offsets[3] = {kCopySpacing * float(copy % kCopyRow), 0, kCopySpacing * float(copy / kCopyRow + 1)};
    for (const StoredField& field : inventory.fields)
    {
        if (field.file != shape.file || field.objectID != id || field.className != "Transform" ||
            field.kind != StoredKind::Float || field.path.size() < 2)
            continue;
        const std::string name = field.path.substr(0, field.path.size() - 2);
        const int axis = field.path.back() - 'x';
        if (axis < 0 || axis > 2)
            continue;
        if (name == "m_LocalScale")
            std::memcpy(&bytes[field.position - start], &shape.copyScale, 4);
        else if (name == "m_LocalPosition")
        {
            float value = 0;
            std::memcpy(&value, &bytes[field.position - start], 4);
            value += offsets[axis];
            std::memcpy(&bytes[field.position - start], &value, 4);
        }
    }
}

// A copy of a game object's record and its components' records, each
// reference among them renamed to the copy's own objects, and those the
// shape's imports replace to the imported objects (importIDs, in order).
void AddGameObjectCopy(const StoredInventory& inventory, const ShapeCase& shape,
                       const std::map<int64_t, std::pair<int, std::string>>& records,
                       const std::map<int64_t, uint64_t>& starts, const std::vector<int64_t>& importIDs,
                       uint32_t copy, int64_t& nextID, SerializedFileWriter& writer)
{
    std::map<int64_t, int64_t> renamed;
    renamed[shape.copiedObject] = nextID++;
    for (int32_t component : shape.copiedWith)
        renamed[component] = nextID++;
    for (const auto& [id, record] : records)
    {
        std::string bytes = record.second;
        const uint64_t start = starts.at(id);
        for (const StoredReference& reference : inventory.references)
        {
            if (reference.file != shape.file || reference.objectID != id)
                continue;
            if (reference.path == "m_GameObject")
                WriteReference(bytes, reference.position - start,
                               {reference.position, reference.pathIDSize, 0, renamed[shape.copiedObject]});
            for (size_t i = 0; i < shape.imports.size(); ++i)
                if (std::count(shape.imports[i].namedBy.begin(), shape.imports[i].namedBy.end(), reference.position) != 0)
                    WriteReference(bytes, reference.position - start,
                                   {reference.position, reference.pathIDSize, 0, importIDs[i]});
        }
        ScaleCopy(inventory, shape, id, start, copy, bytes);
        if (id == shape.copiedObject)
            for (const StoredArray& array : inventory.arrays)
            {
                if (array.file != shape.file || array.objectID != id || array.path != "m_Component.Array")
                    continue;
                // The copy lists its own components; one not copied with it is left out.
                const ComponentList list = ComponentListOf(array);
                int32_t count = array.count;
                for (int32_t i = array.count - 1; i >= 0; --i)
                {
                    const uint64_t at = array.countAt + 4 + uint64_t(i) * list.elementSize + 4;
                    int64_t pathID = 0;
                    std::memcpy(&pathID, &bytes[at + 4], size_t(list.pathIDSize));
                    if (list.pathIDSize == 4)
                        pathID = int32_t(pathID);
                    const auto to = renamed.find(pathID);
                    if (to != renamed.end())
                        WriteReference(bytes, at, {0, list.pathIDSize, 0, to->second});
                    else
                    {
                        bytes.erase(size_t(at - 4), size_t(list.elementSize));
                        --count;
                    }
                }
                std::memcpy(&bytes[size_t(array.countAt)], &count, 4);
            }
        const std::vector<UInt8> stored(bytes.begin(), bytes.end());
        writer.AddObject(renamed[id], record.first, stored);
    }
}

// An empty reference array given one element naming the object.
std::string FillArray(const StoredArray& array, std::string bytes, int64_t pathID, uint64_t& added)
{
    std::string element(size_t(array.emptyReferenceBytes), '\0');
    WriteReference(element, 0, {0, array.emptyReferenceBytes - 4, 0, pathID});
    bytes.insert(size_t(array.countAt + 4), element);
    const int32_t count = 1;
    std::memcpy(&bytes[size_t(array.countAt)], &count, 4);
    added += element.size();
    return bytes;
}

int ClassOf(SerializedFile& file, int64_t id)
{
    for (const ObjectInfo& info : file.GetObjectTable())
        if (info.localIdentifier == id)
            return info.classID;
    return 0;
}

// The game object's component list with each copy listed too: an entry of
// the copied component's class naming each, after the stored ones.
std::string ListCopies(const StoredInventory& inventory, const ShapeCase& shape, std::string bytes, int classID,
                       int64_t firstCopy, uint32_t copies, uint64_t& added)
{
    for (const StoredArray& array : inventory.arrays)
    {
        if (array.file != shape.file || array.objectID != shape.listedBy || array.path != "m_Component.Array")
            continue;
        const ComponentList list = ComponentListOf(array);
        std::string entries(size_t(list.elementSize) * copies, '\0');
        for (uint32_t copy = 0; copy < copies; ++copy)
        {
            const size_t at = size_t(list.elementSize) * copy;
            std::memcpy(&entries[at], &classID, 4);
            WriteReference(entries, at + 4, {0, list.pathIDSize, 0, firstCopy + copy});
        }
        bytes.insert(size_t(array.elementsEnd), entries);
        const int32_t count = array.count + int32_t(copies);
        std::memcpy(&bytes[size_t(array.countAt)], &count, 4);
        added += entries.size();
    }
    return bytes;
}

// The shape's imported objects added to the file, each its array grown by
// a divisor's share; their identifiers in order, or false (logged) when a
// file they come from cannot be read.
bool AddImports(const StoredInventory& inventory, const ShapeCase& shape, const std::string& original,
                const std::string& path, uint32_t divisor, int64_t& nextID, SerializedFileWriter& writer,
                std::vector<int64_t>& importIDs, uint64_t& added)
{
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    for (const AssetImport& import : shape.imports)
    {
        std::string contents = original;
        if (import.file != shape.file && !ReadStringFromFile(&contents, folder + import.file))
        {
            ErrorString("The mutator cannot read " + folder + import.file);
            return false;
        }
        if (import.byteStart + import.byteSize > contents.size())
            return false;
        std::string bytes = contents.substr(size_t(import.byteStart), size_t(import.byteSize));
        if (import.grownArray != SIZE_MAX)
            bytes = GrowArrays(inventory, bytes, {{import.grownArray, import.addedBytes}}, divisor, added);
        importIDs.push_back(nextID++);
        writer.AddObject(importIDs.back(), import.classID, std::vector<UInt8>(bytes.begin(), bytes.end()));
        added += import.byteSize + kTableEntryBytes;  // its growth is counted as it grows
    }
    return true;
}

} // namespace

const char* ShapeAxisName(ShapeAxis axis)
{
    switch (axis)
    {
    case ShapeAxis::References: return "references";
    case ShapeAxis::Duplicates: return "duplicates";
    case ShapeAxis::Products: return "products";
    case ShapeAxis::Bytes: return "bytes";
    }
    return "";
}

std::vector<ShapeCase> ShapeCasesOf(const StoredInventory& inventory, const std::vector<std::string>& files,
                                    uint64_t seed)
{
    const Index index = IndexOf(inventory);
    ByClass byAxis[kShapeAxes];
    AddReferenceCases(inventory, index, files, seed, byAxis[int(ShapeAxis::References)]);
    AddFilledArrayCases(inventory, files, seed, byAxis[int(ShapeAxis::References)]);
    AddDuplicateCases(inventory, index, files, seed, byAxis[int(ShapeAxis::Duplicates)]);
    AddProductCases(inventory, files, seed, byAxis[int(ShapeAxis::Products)]);
    AddByteCases(inventory, files, seed, byAxis[int(ShapeAxis::Bytes)]);
    std::mt19937_64 random(seed);
    std::vector<std::vector<ShapeCase>> axes;
    for (ByClass& classes : byAxis)
    {
        std::vector<std::vector<ShapeCase>> lists;
        for (auto& [name, cases] : classes)
            lists.push_back(std::move(cases));
        axes.push_back(TakeInTurn(std::move(lists), random, seed));
    }
    // The axes in turn, in their order whatever the seed: a sample of a few
    // cases reaches each.
    std::mt19937_64 unused(0);
    return TakeInTurn(std::move(axes), unused, 0);
}

bool ApplyShape(const StoredInventory& inventory, const ShapeCase& shape, const std::string& original,
                const std::string& path, uint32_t divisor, std::string& shaped, uint64_t* addedBytes)
{
    uint64_t added = 0;
    if (addedBytes != nullptr)
        *addedBytes = 0;
    if (!shape.Grows())
    {
        shaped = original;
        for (const ReferenceWrite& write : shape.writes)
            WriteReference(shaped, write.position, write);
        return true;
    }
    SerializedFile file;
    if (!OpenStoredFile(file, path))
        return false;
    SerializedFileWriteSettings settings;
    settings.bigEndian = file.IsBigEndian();
    settings.targetPlatform = file.GetTargetPlatform();
    settings.engineVersion = file.GetEngineVersion();
    settings.trailingString = file.GetTrailingString();
    SerializedFileWriter writer(settings);
    for (const FileIdentifier& external : file.GetExternalRefs())
        writer.AddExternalRef(external);
    int64_t nextID = file.GetHighestID() + 1;
    std::vector<int64_t> importIDs;
    if (!AddImports(inventory, shape, original, path, divisor, nextID, writer, importIDs, added))
        return false;
    // A component's copies take the identifiers that follow, in order.
    const int64_t firstCopy = nextID;
    // A game object copied with its components: their records, by identifier.
    std::map<int64_t, std::pair<int, std::string>> groupRecords;
    std::map<int64_t, uint64_t> groupStarts;
    const bool copiesGroup = !shape.copiedWith.empty();
    for (const ObjectInfo& info : file.GetObjectTable())
    {
        std::string bytes = original.substr(info.byteStart, size_t(info.byteSize));
        for (const ReferenceWrite& write : shape.writes)
            if (write.position >= info.byteStart && write.position < uint64_t(info.byteStart) + uint64_t(info.byteSize))
                WriteReference(bytes, write.position - info.byteStart, write);
        std::vector<ArrayGrowth> growths;
        for (const ArrayGrowth& growth : shape.growths)
            if (inventory.arrays[growth.array].objectID == info.localIdentifier)
                growths.push_back(growth);
        bytes = GrowArrays(inventory, bytes, growths, divisor, added);
        if (shape.filledArray != SIZE_MAX && inventory.arrays[shape.filledArray].objectID == info.localIdentifier)
            bytes = FillArray(inventory.arrays[shape.filledArray], bytes, shape.filledWith, added);
        if (shape.listedBy != 0 && info.localIdentifier == shape.listedBy)
            bytes = ListCopies(inventory, shape, bytes, ClassOf(file, shape.copiedObject), firstCopy,
                               shape.copies / divisor, added);
        const std::vector<UInt8> stored(bytes.begin(), bytes.end());
        writer.AddObject(info.localIdentifier, info.classID, stored, info.isDestroyed != 0);
        if (copiesGroup && (info.localIdentifier == shape.copiedObject ||
                            std::count(shape.copiedWith.begin(), shape.copiedWith.end(), info.localIdentifier) != 0))
        {
            groupRecords[info.localIdentifier] = {info.classID, bytes};
            groupStarts[info.localIdentifier] = info.byteStart;
            added += (uint64_t(shape.copies / divisor)) * (stored.size() + kTableEntryBytes);
            continue;
        }
        if (info.localIdentifier != shape.copiedObject)
            continue;
        for (uint32_t copy = 0; copy < shape.copies / divisor; ++copy)
            writer.AddObject(nextID++, info.classID, stored);
        added += uint64_t(shape.copies / divisor) * (stored.size() + kTableEntryBytes);
    }
    if (copiesGroup && groupRecords.size() == shape.copiedWith.size() + 1)
        for (uint32_t copy = 0; copy < shape.copies / divisor; ++copy)
            AddGameObjectCopy(inventory, shape, groupRecords, groupStarts, importIDs, copy, nextID, writer);
    std::vector<UInt8> written;
    if (!writer.WriteToMemory(written))
        return false;
    shaped.assign(written.begin(), written.end());
    if (addedBytes != nullptr)
        *addedBytes = added;
    return true;
}
