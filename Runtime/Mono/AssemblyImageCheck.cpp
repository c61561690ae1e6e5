/*
 * Checks a .NET assembly held in memory against the PE and CLI metadata layout before the runtime
 * is started, and does the same for the .dll files of a folder. ImageCheck goes from the headers
 * to the sections, streams, tables and method bodies. Later stages use offsets and row counts that
 * earlier ones have bounded, so the order in its Run matters. Its methods share the streams, row
 * counts and table starts as members, and hand signature blobs to a SignatureReader. The first
 * problem found is kept as text and ends the check; an empty text means none was found.
 */
#include "Runtime/Mono/AssemblyImageCheck.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

// Sections: the metadata schema - reading within bounds - the image's
// headers - the tables - the method bodies - the check.

namespace
{

// ---- The metadata schema ---------------------------------------------------------------------

const int kTableCount = 0x2D; // Module (0x00) to GenericParamConstraint (0x2C)
// Fills the unused tags of a CodedKind and is the default target of a Column. Being negative it
// cannot index m_Rows, so ColumnSize and CheckColumn test for it first.
const int kNoTable = -1;

// The values are the format's own table numbers and serve three ways: as index into m_Rows and the
// schema, as bit number in the table stream's mask, and as top byte of a token. The token
// 0x06000002, for example, is row 2 of kMethodDef. Renumbering would break all three.
enum Table
{
    kModule = 0x00, kTypeRef = 0x01, kTypeDef = 0x02, kFieldPtr = 0x03, kField = 0x04, kMethodPtr = 0x05,
    kMethodDef = 0x06, kParamPtr = 0x07, kParam = 0x08, kInterfaceImpl = 0x09, kMemberRef = 0x0A,
    kConstant = 0x0B, kCustomAttribute = 0x0C, kFieldMarshal = 0x0D, kDeclSecurity = 0x0E, kClassLayout = 0x0F,
    kFieldLayout = 0x10, kStandAloneSig = 0x11, kEventMap = 0x12, kEventPtr = 0x13, kEvent = 0x14,
    kPropertyMap = 0x15, kPropertyPtr = 0x16, kProperty = 0x17, kMethodSemantics = 0x18, kMethodImpl = 0x19,
    kModuleRef = 0x1A, kTypeSpec = 0x1B, kImplMap = 0x1C, kFieldRVA = 0x1D, kEncLog = 0x1E, kEncMap = 0x1F,
    kAssembly = 0x20, kAssemblyProcessor = 0x21, kAssemblyOS = 0x22, kAssemblyRef = 0x23,
    kAssemblyRefProcessor = 0x24, kAssemblyRefOS = 0x25, kFile = 0x26, kExportedType = 0x27,
    kManifestResource = 0x28, kNestedClass = 0x29, kGenericParam = 0x2A, kMethodSpec = 0x2B,
    kGenericParamConstraint = 0x2C,
};

// The tables a coded index may name, in tag order (kNoTable: a tag no row has).
struct CodedKind
{
    // How many low bits of the value hold the tag; the row number sits above them.
    int bits;
    // A tag is a position in this list, so the order is part of the format.
    std::vector<int> tables;
};

// Each value is an index into kKinds in CodedKindOf, so the two lists must keep the same order.
// kCodedCount stays last because it sizes that array.
enum Coded
{
    kTypeDefOrRef, kHasConstant, kHasCustomAttribute, kHasFieldMarshal, kHasDeclSecurity, kMemberRefParent,
    kHasSemantics, kMethodDefOrRef, kMemberForwarded, kImplementation, kCustomAttributeType, kResolutionScope,
    kTypeOrMethodDef, kCodedCount
};

// Gives the tag width and tag order for one kind of coded index. With kTypeDefOrRef, the value
// 0x0D is binary 1101: the low two bits give tag 1, kTypeRef, and the rest gives row 3.
const CodedKind& CodedKindOf(int coded)
{
    // Built at the first call and kept, so the returned reference stays valid for callers.
    static const CodedKind kKinds[kCodedCount] = {
        {2, {kTypeDef, kTypeRef, kTypeSpec}},
        {2, {kField, kParam, kProperty}},
        {5, {kMethodDef, kField, kTypeRef, kTypeDef, kParam, kInterfaceImpl, kMemberRef, kModule, kDeclSecurity,
             kProperty, kEvent, kStandAloneSig, kModuleRef, kTypeSpec, kAssembly, kAssemblyRef, kFile, kExportedType,
             kManifestResource, kGenericParam, kGenericParamConstraint, kMethodSpec}},
        {1, {kField, kParam}},
        {2, {kTypeDef, kMethodDef, kAssembly}},
        {3, {kTypeDef, kTypeRef, kModuleRef, kMethodDef, kTypeSpec}},
        {1, {kEvent, kProperty}},
        {1, {kMethodDef, kMemberRef}},
        {1, {kField, kMethodDef}},
        {2, {kFile, kAssemblyRef, kExportedType}},
        {3, {kNoTable, kNoTable, kMethodDef, kMemberRef, kNoTable}},
        {2, {kModule, kModuleRef, kAssemblyRef, kTypeRef}},
        {1, {kTypeDef, kMethodDef}},
    };
    return kKinds[coded];
}

// The kind decides both the width of a cell (ColumnSize) and the test its value must pass
// (CheckColumn); a new kind needs a case in both.
enum ColumnKind
{
    kFixed2,  // a 2-byte constant (or a byte and its padding)
    kFixed4,  // a 4-byte constant
    kString,  // an index into #Strings
    kGuid,    // an index into #GUID
    kBlob,    // an index into #Blob
    kIndex,   // an index into one table
    kList,    // the first row of a run in one table: up to one past its last
    // A table tag in the low bits and a row number above it, split as CodedKindOf tells.
    kCodedIndex,
};

// What a blob holds, where the runtime parses it as a signature.
enum Signature
{
    kOpaque,       // bytes the runtime reads as data (values, keys, hashes)
    kFieldSig,     // 0x06, a type
    kMethodSig,    // a calling convention, parameter count, return and parameter types
    kMemberRefSig, // a field's or a method's
    kLocalsSig,    // 0x07 and the locals' types, or a method's (an indirect call's)
    kPropertySig,  // 0x08, parameter count, the type and the parameters
    kTypeSig,      // one type
    kMethodSpecSig // 0x0A, the generic arguments
};

// Describes one cell of a table row. The meaning of target depends on kind, so the short functions
// below are the readable way to build one.
struct Column
{
    ColumnKind kind;
    int target = kNoTable; // the table of kIndex and kList, the Coded of kCodedIndex, the Signature of kBlob
    // Looked at by CheckColumn for kCodedIndex alone; a kIndex of 0 fails whatever this says.
    bool nullable = false; // 0 names no row
};

Column Fixed2() { return {kFixed2}; }
Column Fixed4() { return {kFixed4}; }
Column String() { return {kString}; }
Column Guid() { return {kGuid}; }
// The Signature travels in target as an int, and CheckColumn casts it back before reading the
// blob.
Column Blob(Signature signature = kOpaque) { return {kBlob, signature}; }
Column Index(int table) { return {kIndex, table}; }
Column ListOf(int table) { return {kList, table}; }
Column CodedIndex(int coded, bool nullable = false) { return {kCodedIndex, coded, nullable}; }

// Gives the columns of a table in the order they are stored. Entries are found by table number, so
// they must follow enum Table without a gap. Callers of Cell name columns by position (column 3 of
// kTypeDef is the base type), so moving a column means changing those calls too.
const std::vector<Column>& ColumnsOf(int table)
{
    // Widths are not stored here because they depend on the image. A Field row, for example, takes
    // 2 + 2 + 2 = 6 bytes with small heaps, and 2 + 4 + 4 = 10 when the string and blob heaps both
    // use 4-byte indexes.
    static const std::array<std::vector<Column>, kTableCount> kSchema = {{
        /* Module */ {Fixed2(), String(), Guid(), Guid(), Guid()},
        /* TypeRef */ {CodedIndex(kResolutionScope, true), String(), String()},
        /* TypeDef */ {Fixed4(), String(), String(), CodedIndex(kTypeDefOrRef, true), ListOf(kField), ListOf(kMethodDef)},
        /* FieldPtr */ {Index(kField)},
        /* Field */ {Fixed2(), String(), Blob(kFieldSig)},
        /* MethodPtr */ {Index(kMethodDef)},
        /* MethodDef */ {Fixed4(), Fixed2(), Fixed2(), String(), Blob(kMethodSig), ListOf(kParam)},
        /* ParamPtr */ {Index(kParam)},
        /* Param */ {Fixed2(), Fixed2(), String()},
        /* InterfaceImpl */ {Index(kTypeDef), CodedIndex(kTypeDefOrRef)},
        /* MemberRef */ {CodedIndex(kMemberRefParent), String(), Blob(kMemberRefSig)},
        /* Constant */ {Fixed2(), CodedIndex(kHasConstant), Blob()},
        /* CustomAttribute */ {CodedIndex(kHasCustomAttribute), CodedIndex(kCustomAttributeType), Blob()},
        /* FieldMarshal */ {CodedIndex(kHasFieldMarshal), Blob()},
        /* DeclSecurity */ {Fixed2(), CodedIndex(kHasDeclSecurity), Blob()},
        /* ClassLayout */ {Fixed2(), Fixed4(), Index(kTypeDef)},
        /* FieldLayout */ {Fixed4(), Index(kField)},
        /* StandAloneSig */ {Blob(kLocalsSig)},
        /* EventMap */ {Index(kTypeDef), ListOf(kEvent)},
        /* EventPtr */ {Index(kEvent)},
        /* Event */ {Fixed2(), String(), CodedIndex(kTypeDefOrRef)},
        /* PropertyMap */ {Index(kTypeDef), ListOf(kProperty)},
        /* PropertyPtr */ {Index(kProperty)},
        /* Property */ {Fixed2(), String(), Blob(kPropertySig)},
        /* MethodSemantics */ {Fixed2(), Index(kMethodDef), CodedIndex(kHasSemantics)},
        /* MethodImpl */ {Index(kTypeDef), CodedIndex(kMethodDefOrRef), CodedIndex(kMethodDefOrRef)},
        /* ModuleRef */ {String()},
        /* TypeSpec */ {Blob(kTypeSig)},
        /* ImplMap */ {Fixed2(), CodedIndex(kMemberForwarded), String(), Index(kModuleRef)},
        /* FieldRVA */ {Fixed4(), Index(kField)},
        /* EncLog */ {Fixed4(), Fixed4()},
        /* EncMap */ {Fixed4()},
        /* Assembly */ {Fixed4(), Fixed2(), Fixed2(), Fixed2(), Fixed2(), Fixed4(), Blob(), String(), String()},
        /* AssemblyProcessor */ {Fixed4()},
        /* AssemblyOS */ {Fixed4(), Fixed4(), Fixed4()},
        /* AssemblyRef */ {Fixed2(), Fixed2(), Fixed2(), Fixed2(), Fixed4(), Blob(), String(), String(), Blob()},
        /* AssemblyRefProcessor */ {Fixed4(), Index(kAssemblyRef)},
        /* AssemblyRefOS */ {Fixed4(), Fixed4(), Fixed4(), Index(kAssemblyRef)},
        /* File */ {Fixed4(), String(), Blob()},
        /* ExportedType */ {Fixed4(), Fixed4(), String(), String(), CodedIndex(kImplementation)},
        /* ManifestResource */ {Fixed4(), Fixed4(), String(), CodedIndex(kImplementation, true)},
        /* NestedClass */ {Index(kTypeDef), Index(kTypeDef)},
        /* GenericParam */ {Fixed2(), Fixed2(), CodedIndex(kTypeOrMethodDef), String()},
        /* MethodSpec */ {CodedIndex(kMethodDefOrRef), Blob(kMethodSpecSig)},
        /* GenericParamConstraint */ {Index(kGenericParam), CodedIndex(kTypeDefOrRef)},
    }};
    return kSchema[size_t(table)];
}

// The operand of an instruction, as far as the check reads it.
enum Operand
{
    // The instruction is the opcode alone, so CheckCode moves on by no further bytes.
    kNone,
    kBytes1,
    kBytes2,
    kBytes4,
    kBytes8,
    kToken,   // a metadata token (or a user string's) that the runtime resolves
    kBranch1, // a 1-byte offset from the next instruction
    kBranch4, // a 4-byte offset from the next instruction
    kSwitch,  // a count, then that many 4-byte offsets from the next instruction
    // No instruction has this opcode. Its length is unknown, so CheckCode cannot go on and fails
    // the method.
    kInvalid,
};

// One-byte opcodes; 0xFE begins a two-byte one (TwoByteOperand).
Operand OneByteOperand(uint32_t opcode)
{
    // The single opcodes come first and the ranges after the switch. The sets do not overlap, so
    // their order does not change a result.
    switch (opcode)
    {
    case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13: case 0x1F:
        return kBytes1;
    case 0xDE:
        return kBranch1;
    case 0x20: case 0x22:
        return kBytes4;
    case 0xDD:
        return kBranch4;
    case 0x21: case 0x23:
        return kBytes8;
    case 0x27: case 0x28: case 0x29: case 0x6F: case 0x70: case 0x71: case 0x72: case 0x73: case 0x74:
    case 0x75: case 0x79: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F: case 0x80: case 0x81:
    case 0x8C: case 0x8D: case 0x8F: case 0xA3: case 0xA4: case 0xA5: case 0xC2: case 0xC6: case 0xD0:
        return kToken;
    case 0x45:
        return kSwitch;
    case 0x24: case 0x77: case 0x78:
        return kInvalid;
    default:
        break;
    }
    if (opcode >= 0x2B && opcode <= 0x37)
        return kBranch1;
    if (opcode >= 0x38 && opcode <= 0x44)
        return kBranch4;
    // 0xFE falls in the last range and comes back as kInvalid; CheckCode replaces that answer with
    // TwoByteOperand's before it looks at it.
    if ((opcode >= 0xA6 && opcode <= 0xB2) || (opcode >= 0xBB && opcode <= 0xC1) || opcode == 0xC4 ||
        opcode == 0xC5 || (opcode >= 0xC7 && opcode <= 0xCF) || opcode >= 0xE1)
        return kInvalid;
    return kNone;
}

// Takes the byte after 0xFE. The cases name the opcodes with an operand and the gaps in the
// numbering; of the rest, those up to 0x1E stand alone and the higher ones are unknown.
Operand TwoByteOperand(uint32_t opcode)
{
    switch (opcode)
    {
    case 0x06: case 0x07: case 0x15: case 0x16: case 0x1C:
        return kToken;
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E:
        return kBytes2;
    case 0x12: case 0x19:
        return kBytes1;
    case 0x08: case 0x10: case 0x1B:
        return kInvalid;
    default:
        return opcode <= 0x1E ? kNone : kInvalid;
    }
}

// ---- Reading within bounds -------------------------------------------------------------------

struct Range
{
    // Borrowed, not owned: the image bytes must outlive every Range cut from them.
    const uint8_t* data = nullptr;
    size_t size = 0;

    // Written without at + count, which could wrap for huge values. With size 10 and at 8, a count
    // of 2 fits and 3 does not; at 12 fails the first test, so size - at is not computed below
    // zero.
    bool Has(size_t at, size_t count) const { return at <= size && count <= size - at; }
    // The readers from here on test nothing, so Has or an equal proof must come before them.
    uint32_t U8(size_t at) const { return data[at]; }
    // Values are put together byte by byte, lowest first, so neither the alignment of the data nor
    // the byte order of the machine matters. The bytes 4D 5A give 0x5A4D.
    uint32_t U16(size_t at) const { return uint32_t(data[at]) | (uint32_t(data[at + 1]) << 8); }
    uint32_t U32(size_t at) const { return U16(at) | (U16(at + 2) << 16); }
    uint64_t U64(size_t at) const { return uint64_t(U32(at)) | (uint64_t(U32(at + 4)) << 32); }
    // The caller must have shown that the piece lies inside; the new Range then takes count as its
    // own limit.
    Range Sub(size_t at, size_t count) const { return {data + at, count}; }
};

// Reads one signature within its blob; types name rows the tables have.
class SignatureReader
{
public:
    // Keeps a reference to the row counts, which must therefore outlive the reader and be complete
    // already, as types are tested against them.
    SignatureReader(const uint8_t* begin, const uint8_t* end, const std::array<uint32_t, kTableCount>& rows)
        : m_At(begin), m_End(end), m_Rows(rows)
    {
    }

    // Reads the lead byte that tells the forms apart and passes the rest to the matching method.
    // Call it once per reader, since the position is not set back.
    bool Read(Signature signature)
    {
        uint32_t first = 0;
        switch (signature)
        {
        case kOpaque: return true;
        // The && chains here are the grammar itself: each step moves m_At on, so the operands
        // cannot be reordered.
        case kFieldSig: return Byte(first) && first == 0x06 && CustomMods() && Type(false);
        case kMethodSig: return Byte(first) && MethodAfterConvention(first);
        case kMemberRefSig:
            if (!Byte(first))
                return false;
            // One column serves fields and methods. 0x06 cannot be mistaken for a method, since
            // MethodAfterConvention accepts conventions 0 to 5.
            return first == 0x06 ? CustomMods() && Type(false) : MethodAfterConvention(first);
        case kLocalsSig:
            if (!Byte(first))
                return false;
            return first == 0x07 ? Locals() : MethodAfterConvention(first);
        case kPropertySig:
            // Masking out 0x20, the mark of an instance member, lets 0x08 and 0x28 both pass.
            // Parameters gets false because a property cannot have the type void.
            return Byte(first) && (first & ~0x20u) == 0x08 && Parameters(false);
        case kTypeSig: return Type(false);
        case kMethodSpecSig: return Byte(first) && first == 0x0A && GenericArguments();
        }
        return false;
    }

private:
    // Limits how far Type may call itself. A blob made of nested array marks costs one byte a
    // level and could otherwise use up the stack.
    static const int kDeepest = 64;

    bool Byte(uint32_t& value)
    {
        // The end test for single bytes. Code that looks at *m_At without Byte must make the same
        // comparison itself.
        if (m_At >= m_End)
            return false;
        value = *m_At++;
        return true;
    }

    // Reads the format's 1, 2 or 4-byte number, whose top bits tell the length. 0x03 is 3; 0x81
    // 0x02 is (1 << 8) | 2 = 258; 0xC0 0x00 0x40 0x00 is 0x4000. A first byte of 0xE0 or more has
    // no meaning and fails.
    bool Compressed(uint32_t& value)
    {
        uint32_t first = 0;
        if (!Byte(first))
            return false;
        if ((first & 0x80) == 0)
            value = first;
        else if ((first & 0xC0) == 0x80)
        {
            uint32_t second = 0;
            if (!Byte(second))
                return false;
            value = ((first & 0x3F) << 8) | second;
        }
        else if ((first & 0xE0) == 0xC0)
        {
            // The first byte is already taken, so three more must remain before they are read
            // directly.
            if (m_End - m_At < 3)
                return false;
            value = ((first & 0x1F) << 24) | (uint32_t(m_At[0]) << 16) | (uint32_t(m_At[1]) << 8) | m_At[2];
            m_At += 3;
        }
        else
            return false;
        return true;
    }

    // Tag in the low two bits, row above, in the order of kTables. 0x49 is tag 1 and row 18, so it
    // needs a TypeRef table of at least 18 rows. Tag 3 is unused and must be refused before it
    // indexes the three entries.
    bool TypeDefOrRef()
    {
        static const int kTables[3] = {kTypeDef, kTypeRef, kTypeSpec};
        uint32_t value = 0;
        if (!Compressed(value) || (value & 3) == 3)
            return false;
        const uint32_t row = value >> 2;
        return row != 0 && row <= m_Rows[size_t(kTables[value & 3])];
    }

    // Skips any run of modifiers, 0x1F or 0x20 followed by a type. None at all is a success, which
    // is why callers can ask for them wherever they are allowed.
    bool CustomMods()
    {
        while (m_At < m_End && (*m_At == 0x1F || *m_At == 0x20))
        {
            ++m_At;
            if (!TypeDefOrRef())
                return false;
        }
        return true;
    }

    // The caller has already taken the convention byte, since it needs it to choose the form. As
    // an example, 20 01 01 08 is an instance method: 0x20 passes the tests, then Parameters reads
    // the count 1, the return type void and the one parameter of type 0x08.
    bool MethodAfterConvention(uint32_t convention)
    {
        if ((convention & 0x0F) > 5 || (convention & 0x80) != 0)
            return false;
        uint32_t generic = 0;
        // The bit 0x10 marks a generic method, whose count of type parameters stands before the
        // parameter count and must be read to reach it.
        if ((convention & 0x10) != 0 && !Compressed(generic))
            return false;
        return Parameters(true);
    }

    // A count, the return type (void allowed when a method's), then the
    // parameters, a sentinel allowed among them.
    bool Parameters(bool method)
    {
        uint32_t count = 0;
        // A type takes at least one byte, so a count above the bytes left cannot be met. Refusing
        // it here keeps a tiny blob from asking for millions of rounds.
        if (!Compressed(count) || count > size_t(m_End - m_At) || !CustomMods() || !Type(method))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            // The sentinel 0x41 parts the fixed from the variable arguments of a call. It is not a
            // parameter, so it is stepped over without being counted.
            if (m_At < m_End && *m_At == 0x41)
                ++m_At;
            if (!CustomMods() || !Type(false))
                return false;
        }
        return true;
    }

    // A count and then the types, with the count bounded by the bytes left as in Parameters. A
    // local may be pinned (0x45), and modifiers are accepted before and after that mark, hence the
    // two calls of CustomMods.
    bool Locals()
    {
        uint32_t count = 0;
        if (!Compressed(count) || count > size_t(m_End - m_At))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!CustomMods())
                return false;
            if (m_At < m_End && *m_At == 0x45)
                ++m_At;
            if (!CustomMods() || !Type(false))
                return false;
        }
        return true;
    }

    // Used for generic types and generic method instantiations alike; an empty argument list is
    // malformed in both.
    bool GenericArguments()
    {
        uint32_t count = 0;
        if (!Compressed(count) || count == 0 || count > size_t(m_End - m_At))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!Type(false))
                return false;
        }
        return true;
    }

    // Follows the element type of a general array: the rank, then a counted list of sizes and one
    // of lower bounds, neither longer than the rank. 02 00 02 00 00 is rank 2, no sizes and two
    // bounds of 0. The values are read to move past them, not judged.
    bool ArrayShape()
    {
        uint32_t rank = 0, sizes = 0, bounds = 0, ignored = 0;
        if (!Compressed(rank) || rank == 0 || !Compressed(sizes) || sizes > rank)
            return false;
        for (uint32_t i = 0; i < sizes; ++i)
            if (!Compressed(ignored))
                return false;
        if (!Compressed(bounds) || bounds > rank)
            return false;
        for (uint32_t i = 0; i < bounds; ++i)
            if (!Compressed(ignored))
                return false;
        return true;
    }

    // One type; void only where a return type stands (or behind a pointer).
    bool Type(bool allowVoid)
    {
        // Counted on entry and taken back on leaving, so it measures nesting and not the number of
        // types: a method with 100 plain parameters stays at depth 1.
        if (++m_Depth > kDeepest)
            return false;
        uint32_t element = 0, number = 0;
        bool ok = Byte(element);
        if (ok)
        {
            switch (element)
            {
            case 0x01: ok = allowVoid; break;
            // Elements that are complete in one byte.
            case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A:
            case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x16: case 0x18: case 0x19: case 0x1C: break;
            // A pointer passes true because void* is a valid type although void alone is not.
            case 0x0F: ok = CustomMods() && Type(true); break;
            case 0x10: ok = Type(false); break;
            case 0x11: case 0x12: ok = TypeDefOrRef(); break;
            case 0x13: case 0x1E: ok = Compressed(number); break;
            case 0x14: ok = Type(false) && ArrayShape(); break;
            case 0x15:
                // A generic instance: class or value type mark, the generic type, then its
                // arguments. 15 12 05 01 0E reads 0x05 as tag 1 and row 1, a TypeRef, with one
                // argument, 0x0E.
                ok = Byte(number) && (number == 0x11 || number == 0x12) && TypeDefOrRef() && GenericArguments();
                break;
            // A function pointer carries a whole method signature. It comes back to Type through
            // Parameters, so the depth limit covers this route too.
            case 0x1B: ok = Byte(number) && MethodAfterConvention(number); break;
            case 0x1D: ok = CustomMods() && Type(false); break;
            default: ok = false; break;
            }
        }
        --m_Depth;
        return ok;
    }

    const uint8_t* m_At;
    const uint8_t* m_End;
    const std::array<uint32_t, kTableCount>& m_Rows;
    // Types currently being read one inside another, compared with kDeepest.
    int m_Depth = 0;
};

// Ties a range of run-time addresses (RVAs) to the bytes in the file that fill it. ReadHeaders
// adds a section after proving that its raw range lies in the file, and Map relies on that.
struct Section
{
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawOffset;
    uint32_t rawSize;
};

// Holds the state of one check of one image. The members are filled stage by stage and not reset,
// so make a new object for each image.
class ImageCheck
{
public:
    // The bytes are not copied; they must stay unchanged and alive until Run returns.
    ImageCheck(const uint8_t* data, size_t size) : m_File{data, size} {}
    std::string Run();

private:
    bool Fail(const std::string& problem)
    {
        // The first problem wins, so a caller that also reports a failure cannot hide the cause.
        // Returning false lets a check end with return Fail(...).
        if (m_Problem.empty())
            m_Problem = problem;
        return false;
    }
    bool Map(uint32_t rva, size_t count, Range& out, const Section** section = nullptr) const;

    bool ReadHeaders();
    bool ReadMetadataRoot(const Range& metadata);
    bool ReadTableHeader();
    bool CheckRows();
    bool CheckColumn(const Column& column, uint32_t value, int table, uint32_t row);
    bool CheckMethodBodies();
    bool CheckMethodBody(uint32_t rva, uint32_t row);
    bool CheckCode(const Range& code, const std::string& where, std::vector<bool>& starts);
    bool CheckExceptionClauses(const Range& section, size_t codeSize, const std::vector<bool>& starts,
                               const std::string& where);
    bool IsToken(uint32_t token) const;
    bool CheckLayouts();
    bool CheckFields();
    bool CheckTypeNesting();
    // The value of a cell (rows count from 1).
    uint32_t Cell(int table, uint32_t row, int column) const;

    size_t ColumnSize(const Column& column) const;
    // An index grows to 4 bytes once the table has 0x10000 rows: 65535 rows still give 2.
    uint32_t IndexSize(int table) const { return m_Rows[size_t(table)] < 0x10000 ? 2 : 4; }

    Range m_File;
    std::vector<Section> m_Sections;
    // A stream the image lacks stays empty. String and blob indexes into it then fail, even 0,
    // while a GUID index of 0 still passes, as it names no GUID.
    Range m_Tables, m_Strings, m_Guids, m_Blobs, m_UserStrings;
    // Needed because an empty table stream and an absent one would both leave m_Tables with size
    // 0.
    bool m_HasTables = false;
    // Bits 1, 2 and 4 widen the indexes into the string, GUID and blob heaps to 4 bytes.
    uint32_t m_HeapSizes = 0;
    // Tables the image does not list keep 0 rows, so an index into them fails without a special
    // case.
    std::array<uint32_t, kTableCount> m_Rows = {};
    // Offset in m_Tables of the first row, just after the row counts; set by ReadTableHeader and
    // used by CheckRows.
    size_t m_RowsStart = 0;
    // Filled by CheckRows together with m_RowSizes. Cell computes addresses from both, so it must
    // not be called earlier.
    std::array<size_t, kTableCount> m_TableStarts = {};
    std::array<size_t, kTableCount> m_RowSizes = {};
    std::string m_Problem;
};

// Turns a run-time address into the file bytes behind it. With a section at address 0x2000 and raw
// offset 0x200, the address 0x2050 is 0x50 within and lies at file offset 0x250. The first section
// that holds all count bytes is taken; out and section are untouched when none does.
bool ImageCheck::Map(uint32_t rva, size_t count, Range& out, const Section** section) const
{
    for (const Section& candidate : m_Sections)
    {
        if (rva < candidate.virtualAddress)
            continue;
        // Cannot go below zero, since sections that begin after the address were skipped just
        // above.
        const size_t within = rva - candidate.virtualAddress;
        // Measured against the bytes stored in the file: a section may be larger in memory, but
        // that tail has no file data to read.
        if (within + count > candidate.rawSize || within + count > std::max(candidate.virtualSize, candidate.rawSize))
            continue;
        out = m_File.Sub(candidate.rawOffset + within, count);
        if (section != nullptr)
            *section = &candidate;
        return true;
    }
    return false;
}

// ---- The image's headers ---------------------------------------------------------------------

bool ImageCheck::ReadHeaders()
{
    // 0x40 bytes cover the DOS header, including the offset of the PE header at 0x3C that is read
    // next.
    if (!m_File.Has(0, 0x40) || m_File.U16(0) != 0x5A4D)
        return Fail("no DOS header");
    const size_t pe = m_File.U32(0x3C);
    // 24 bytes are the 4-byte signature and the 20-byte file header, which hold the section count
    // and the optional header's size read below.
    if (!m_File.Has(pe, 24) || m_File.U32(pe) != 0x00004550)
        return Fail("no PE header");
    const uint32_t sectionCount = m_File.U16(pe + 6);
    const size_t optional = pe + 24;
    const size_t optionalSize = m_File.U16(pe + 20);
    if (!m_File.Has(optional, optionalSize) || optionalSize < 2)
        return Fail("the optional header lies past the file");
    const uint32_t magic = m_File.U16(optional);
    if (magic != 0x10B && magic != 0x20B)
        return Fail("an unknown optional header");
    // The fields before the directories are 16 bytes longer in the 64-bit form (0x20B) than in the
    // 32-bit one (0x10B), so both offsets depend on the magic.
    const size_t directories = optional + (magic == 0x10B ? 96 : 112);
    const size_t directoryCountAt = optional + (magic == 0x10B ? 92 : 108);
    // The CLI header is directory 14, so 15 entries of 8 bytes must be there. The size test stands
    // first because it also proves that the directory count, which lies before the directories,
    // can be read.
    if (directories + 15 * 8 > optional + optionalSize || m_File.U32(directoryCountAt) < 15)
        return Fail("no CLI header directory");

    // Found by the stated size of the optional header and not by its fixed layout, as the header
    // may hold more than is read here.
    const size_t table = optional + optionalSize;
    if (sectionCount == 0 || sectionCount > 96 || !m_File.Has(table, size_t(sectionCount) * 40))
        return Fail("the section table lies past the file");
    for (uint32_t i = 0; i < sectionCount; ++i)
    {
        const size_t at = table + size_t(i) * 40;
        // The file stores virtual size, address, raw size and raw offset in that order; the
        // struct's order differs, hence the offsets 12, 8, 20, 16.
        Section section = {m_File.U32(at + 12), m_File.U32(at + 8), m_File.U32(at + 20), m_File.U32(at + 16)};
        // Every later read through Map rests on this test, since Map compares with rawSize and not
        // with the file's size.
        if (!m_File.Has(section.rawOffset, section.rawSize))
            return Fail("a section lies past the file");
        m_Sections.push_back(section);
    }

    Range cli;
    // 72 is the size of the CLI header. Mapping that much allows the fixed offsets read from cli
    // below.
    if (!Map(m_File.U32(directories + 14 * 8), 72, cli) || cli.U32(0) < 72)
        return Fail("the CLI header lies outside the sections");
    Range metadata;
    if (!Map(cli.U32(8), cli.U32(12), metadata))
        return Fail("the metadata lies outside the sections");
    return ReadMetadataRoot(metadata);
}

bool ImageCheck::ReadMetadataRoot(const Range& metadata)
{
    if (!metadata.Has(0, 16) || metadata.U32(0) != 0x424A5342)
        return Fail("no metadata signature");
    // Padding is part of this length, so the stream count follows directly. With a length of 12,
    // the flags are at 28, the count at 30 and the first stream header at 32.
    const size_t versionLength = metadata.U32(12);
    size_t at = 16 + versionLength;
    if (versionLength > 255 || !metadata.Has(at, 4))
        return Fail("the metadata version runs past the metadata");
    const uint32_t streamCount = metadata.U16(at + 2);
    at += 4;
    for (uint32_t i = 0; i < streamCount; ++i)
    {
        // Offset and size take 8 bytes, and a name needs at least its closing zero.
        if (!metadata.Has(at, 9))
            return Fail("a stream header runs past the metadata");
        const uint32_t offset = metadata.U32(at), size = metadata.U32(at + 4);
        const size_t nameAt = at + 8;
        size_t nameEnd = nameAt;
        // Stops at the end of the metadata or after 32 characters; the test below then demands a
        // zero at that place, so an unended name fails.
        while (nameEnd < metadata.size && nameEnd - nameAt < 32 && metadata.data[nameEnd] != 0)
            ++nameEnd;
        if (nameEnd >= metadata.size || metadata.data[nameEnd] != 0)
            return Fail("a stream name runs past the metadata");
        // Offsets count from the start of the metadata, not of the file. Streams with names not
        // used below are bounded as well.
        if (!metadata.Has(offset, size))
            return Fail("a stream lies past the metadata");
        const std::string name(reinterpret_cast<const char*>(metadata.data + nameAt), nameEnd - nameAt);
        const Range stream = metadata.Sub(offset, size);
        if (name == "#~" || name == "#-")
        {
            m_Tables = stream;
            m_HasTables = true;
        }
        else if (name == "#Strings")
            m_Strings = stream;
        else if (name == "#GUID")
            m_Guids = stream;
        else if (name == "#Blob")
            m_Blobs = stream;
        else if (name == "#US")
            m_UserStrings = stream;
        // Goes past the closing zero and up to a multiple of 4. A name at 40 reading "#~" has its
        // zero at 42, and (42 + 4) & ~3 = 44 is the next header.
        at = (nameEnd + 4) & ~size_t(3);
    }
    if (!m_HasTables)
        return Fail("no table stream");
    return ReadTableHeader();
}

// ---- The tables --------------------------------------------------------------------------

bool ImageCheck::ReadTableHeader()
{
    if (!m_Tables.Has(0, 24))
        return Fail("the table stream is shorter than its header");
    m_HeapSizes = m_Tables.U8(6);
    const uint64_t valid = m_Tables.U64(8);
    // A table without a schema has a row size nobody knows, and the rows after it could not be
    // found.
    if ((valid >> kTableCount) != 0)
        return Fail("the table stream lists tables the format has not");
    size_t at = 24;
    for (int table = 0; table < kTableCount; ++table)
    {
        // Row counts are stored for listed tables alone, so an absent one must not move at.
        if ((valid & (uint64_t(1) << table)) == 0)
            continue;
        if (!m_Tables.Has(at, 4))
            return Fail("the row counts run past the table stream");
        m_Rows[size_t(table)] = m_Tables.U32(at);
        // A token has 24 bits for the row. The limit also keeps rows * rowSize and the + 1 of a
        // list test far from overflowing.
        if (m_Rows[size_t(table)] > 0xFFFFFF)
            return Fail("a table has more rows than a token can name");
        at += 4;
    }
    // Uncompressed streams of edit-and-continue images carry a word more.
    if ((m_HeapSizes & 0x40) != 0)
        at += 4;
    m_RowsStart = at;
    return true;
}

// Widths depend on the heap flags and on the row counts of other tables, so ReadTableHeader must
// have read all counts first. One wrong width would shift every cell after it.
size_t ImageCheck::ColumnSize(const Column& column) const
{
    switch (column.kind)
    {
    case kFixed2: return 2;
    case kFixed4: return 4;
    case kString: return (m_HeapSizes & 1) != 0 ? 4 : 2;
    case kGuid: return (m_HeapSizes & 2) != 0 ? 4 : 2;
    case kBlob: return (m_HeapSizes & 4) != 0 ? 4 : 2;
    case kIndex:
    case kList: return IndexSize(column.target);
    case kCodedIndex:
    {
        const CodedKind& kind = CodedKindOf(column.target);
        uint32_t largest = 0;
        for (int table : kind.tables)
            largest = table == kNoTable ? largest : std::max(largest, m_Rows[size_t(table)]);
        // The tag takes bits away from the row number, so the limit is lower than for a plain
        // index. With 2 tag bits it is 16384: 16383 rows in the largest table give 2 bytes, one
        // more gives 4. All tables of the kind count, not just the one a value names.
        return largest < (1u << (16 - kind.bits)) ? 2 : 4;
    }
    }
    return 4;
}

// Tests one cell by its kind. The row counts of all tables are known by now, so a reference to a
// table further on can be judged at once.
bool ImageCheck::CheckColumn(const Column& column, uint32_t value, int table, uint32_t row)
{
    const std::string where = " (table " + std::to_string(table) + ", row " + std::to_string(row) + ")";
    switch (column.kind)
    {
    case kFixed2:
    case kFixed4:
        return true;
    case kString:
        // The start must lie in the heap and a zero must follow before its end, or a reader of the
        // string would run out of the heap.
        if (value >= m_Strings.size ||
            std::find(m_Strings.data + value, m_Strings.data + m_Strings.size, 0) == m_Strings.data + m_Strings.size)
            return Fail("a string index lies past the string heap" + where);
        return true;
    case kGuid:
        // GUIDs count from 1 and take 16 bytes. A heap of 16 bytes allows 0 and 1; the value 2
        // needs 32 and fails.
        if (size_t(value) * 16 > m_Guids.size)
            return Fail("a GUID index lies past the GUID heap" + where);
        return true;
    case kBlob:
    {
        if (value >= m_Blobs.size)
            return Fail("a blob index lies past the blob heap" + where);
        // The blob's length uses the number form of SignatureReader::Compressed, but is decoded
        // here because header, the bytes it takes, is needed to find the content.
        const uint32_t first = m_Blobs.U8(value);
        size_t header = 1, length = first;
        if ((first & 0xC0) == 0x80)
        {
            header = 2;
            // SIZE_MAX stands for a length that is itself cut off, and is reported below with the
            // blobs that run too far.
            length = m_Blobs.Has(value, 2) ? ((first & 0x3F) << 8) | m_Blobs.U8(value + 1) : SIZE_MAX;
        }
        else if ((first & 0xE0) == 0xC0)
        {
            header = 4;
            length = m_Blobs.Has(value, 4) ? ((first & 0x1F) << 24) | (m_Blobs.U8(value + 1) << 16) |
                                                 (m_Blobs.U8(value + 2) << 8) | m_Blobs.U8(value + 3)
                                           : SIZE_MAX;
        }
        else if ((first & 0x80) != 0)
            return Fail("a blob's length is malformed" + where);
        if (length == SIZE_MAX || !m_Blobs.Has(value + header, length))
            return Fail("a blob runs past the blob heap" + where);
        const uint8_t* signature = m_Blobs.data + value + header;
        // The reader gets this blob's bytes alone, so a signature cannot borrow from the next
        // blob. Opaque blobs pass at once.
        if (!SignatureReader(signature, signature + length, m_Rows).Read(Signature(column.target)))
            return Fail("a signature is malformed or names a row that does not exist" + where);
        return true;
    }
    case kIndex:
        if (value == 0 || value > m_Rows[size_t(column.target)])
            return Fail("a table index names no row" + where);
        return true;
    case kList:
        // A row with an empty run at the end points one past the last row. With 5 fields, 6 is
        // valid and 7 is not; with none, 1 is valid.
        if (value == 0 || value > m_Rows[size_t(column.target)] + 1)
            return Fail("a list runs past its table" + where);
        return true;
    case kCodedIndex:
    {
        const CodedKind& kind = CodedKindOf(column.target);
        const uint32_t tag = value & ((1u << kind.bits) - 1);
        const uint32_t index = value >> kind.bits;
        // For a nullable column a row of 0 means nothing is named, whatever the tag.
        if (column.nullable && index == 0)
            return true;
        // The tests stand in this order so that tag is a valid position, and the table a real one,
        // before m_Rows is read.
        if (tag >= kind.tables.size() || kind.tables[tag] == kNoTable || index == 0 ||
            index > m_Rows[size_t(kind.tables[tag])])
            return Fail("a coded index names no row" + where);
        return true;
    }
    }
    return true;
}

// Walks all tables in number order, since their rows follow one another without gaps. Once it
// succeeds, later code may use any index cell without testing it again, provided it allows for
// null and for the one-past end of lists.
bool ImageCheck::CheckRows()
{
    size_t at = m_RowsStart;
    for (int table = 0; table < kTableCount; ++table)
    {
        const std::vector<Column>& columns = ColumnsOf(table);
        size_t rowSize = 0;
        for (const Column& column : columns)
            rowSize += ColumnSize(column);
        const uint32_t rows = m_Rows[size_t(table)];
        m_TableStarts[size_t(table)] = at;
        m_RowSizes[size_t(table)] = rowSize;
        // Covers the table's rows as a whole, so the cells in the loop are read without further
        // tests.
        if (!m_Tables.Has(at, size_t(rows) * rowSize))
            return Fail("a table's rows run past the table stream (table " + std::to_string(table) + ")");
        for (uint32_t row = 1; row <= rows; ++row)
        {
            for (const Column& column : columns)
            {
                const size_t size = ColumnSize(column);
                const uint32_t value = size == 2 ? m_Tables.U16(at) : m_Tables.U32(at);
                if (!CheckColumn(column, value, table, row))
                    return false;
                at += size;
            }
        }
    }
    return true;
}

// ---- The method bodies ---------------------------------------------------------------------

bool ImageCheck::CheckMethodBodies()
{
    for (uint32_t row = 1; row <= m_Rows[kMethodDef]; ++row)
    {
        // An address of 0 marks a method without a body here, such as an abstract one, and is
        // skipped.
        const uint32_t rva = Cell(kMethodDef, row, 0);
        if (rva != 0 && !CheckMethodBody(rva, row))
            return false;
    }
    return true;
}

// A tiny header holds the code size in its first byte; a fat one is 12
// bytes with the code size, the locals' signature token and, after the code
// on a 4-byte bound, exception sections each telling its own size.
bool ImageCheck::CheckMethodBody(uint32_t rva, uint32_t row)
{
    const std::string where = " (method " + std::to_string(row) + ")";
    Range first;
    const Section* section = nullptr;
    // Maps one byte to find the section, because the body's length is known only from the header
    // found there.
    if (!Map(rva, 1, first, &section))
        return Fail("a method body lies outside the sections" + where);
    // The body may use what is left of its section. This becomes the limit of body, and the tests
    // below are made against it.
    const size_t left = section->rawSize - (rva - section->virtualAddress);
    const Range body = first.Sub(0, left);
    const uint32_t format = body.U8(0) & 3;
    std::vector<bool> starts;
    if (format == 2)
    {
        // The low two bits are the format and the upper six the size: 0x0A is format 2 with 2
        // bytes of code. Such a body has no locals or exception sections, so starts is not used
        // further.
        if (!body.Has(1, body.U8(0) >> 2))
            return Fail("a method's code runs past its section" + where);
        return CheckCode(body.Sub(1, body.U8(0) >> 2), where, starts);
    }
    if (format != 3 || !body.Has(0, 12))
        return Fail("a method body has no valid header" + where);
    const uint32_t flags = body.U16(0);
    // The top four bits count the header in 4-byte units. Flags of 0x3013 give 3 * 4 = 12 bytes
    // and format 3, and lack the bit 0x8 that announces exception sections.
    const size_t headerSize = size_t(flags >> 12) * 4;
    const uint32_t codeSize = body.U32(4);
    const uint32_t locals = body.U32(8);
    if (headerSize < 12 || !body.Has(headerSize, codeSize))
        return Fail("a method's code runs past its section" + where);
    // Must run before the exception sections are read, as it fills starts, which their clauses are
    // tested against.
    if (!CheckCode(body.Sub(headerSize, codeSize), where, starts))
        return false;
    // 0 means the method has no locals. Otherwise the token's top byte must be the signature table
    // and its row must exist.
    if (locals != 0 && ((locals >> 24) != kStandAloneSig || (locals & 0xFFFFFF) == 0 ||
                        (locals & 0xFFFFFF) > m_Rows[kStandAloneSig]))
        return Fail("a method's locals name no signature" + where);
    bool more = (flags & 0x8) != 0;
    // With a 12-byte header and 13 bytes of code, (25 + 3) & ~3 = 28 is where the first section
    // begins.
    size_t at = (headerSize + codeSize + 3) & ~size_t(3);
    while (more)
    {
        if (!body.Has(at, 4))
            return Fail("a method's exception section runs past its section" + where);
        const uint32_t kind = body.U8(at);
        // The bit 0x40 marks the fat form with a 24-bit size after the kind byte; the small form
        // has an 8-bit size.
        const size_t size = (kind & 0x40) != 0 ? (body.U32(at) >> 8) : body.U8(at + 1);
        // The size includes the 4-byte section header. Requiring at least 4 also makes the loop
        // move forward each time.
        if (size < 4 || !body.Has(at, size))
            return Fail("a method's exception section runs past its section" + where);
        if ((kind & 0x01) != 0 && !CheckExceptionClauses(body.Sub(at, size), codeSize, starts, where))
            return false;
        more = (kind & 0x80) != 0;
        at = (at + size + 3) & ~size_t(3);
    }
    return true;
}

// The instructions one after another: each within the code, each token the
// runtime resolves from it (a call's method, a field, a type, a user
// string) naming a row or a string that exists.
bool ImageCheck::CheckCode(const Range& code, const std::string& where, std::vector<bool>& starts)
{
    // One entry more than there are bytes, so that a protected block or handler may end exactly at
    // the end of the code.
    starts.assign(code.size + 1, false);
    starts[code.size] = true;
    std::vector<int64_t> targets;
    size_t at = 0;
    while (at < code.size)
    {
        starts[at] = true;
        uint32_t opcode = code.U8(at++);
        // For 0xFE this first answer is replaced just below, before the switch looks at it.
        Operand operand = OneByteOperand(opcode);
        if (opcode == 0xFE)
        {
            if (at >= code.size)
                return Fail("a method's code ends inside an instruction" + where);
            opcode = code.U8(at++);
            operand = TwoByteOperand(opcode);
        }
        size_t size = 0;
        switch (operand)
        {
        case kNone: break;
        case kBytes1:
        case kBranch1: size = 1; break;
        case kBytes2: size = 2; break;
        case kBytes4:
        case kToken:
        case kBranch4: size = 4; break;
        case kBytes8: size = 8; break;
        case kSwitch:
            if (!code.Has(at, 4))
                return Fail("a method's code ends inside an instruction" + where);
            // The count itself and its offsets: 3 targets take 4 + 3 * 4 = 16 bytes. The bounds
            // test after the switch covers them all.
            size = 4 + size_t(code.U32(at)) * 4;
            break;
        case kInvalid: return Fail("a method's code holds an unknown instruction" + where);
        }
        if (!code.Has(at, size))
            return Fail("a method's code ends inside an instruction" + where);
        if (operand == kToken && !IsToken(code.U32(at)))
            return Fail("a method's code names a token that does not exist" + where);
        // Offsets count from the end of the instruction and are signed. 2B FE at 0 has next = 2
        // and the offset -2, so it branches to 0. The 64-bit type keeps a target before the code
        // negative instead of wrapping.
        const int64_t next = int64_t(at + size);
        if (operand == kBranch1)
            targets.push_back(next + int8_t(code.U8(at)));
        else if (operand == kBranch4)
            targets.push_back(next + int32_t(code.U32(at)));
        else if (operand == kSwitch)
            for (size_t k = at + 4; k < at + size; k += 4)
                targets.push_back(next + int32_t(code.U32(k)));
        at += size;
    }
    // The compiler trusts that a branch lands on an instruction.
    for (int64_t target : targets)
    {
        if (target < 0 || target >= int64_t(code.size) || !starts[size_t(target)])
            return Fail("a method's code branches between its instructions" + where);
    }
    return true;
}

// Each clause's protected block and handler (and filter) on instructions of
// the code; a catch names the type it catches.
bool ImageCheck::CheckExceptionClauses(const Range& section, size_t codeSize, const std::vector<bool>& starts,
                                       const std::string& where)
{
    const bool fat = (section.U8(0) & 0x40) != 0;
    const size_t clauseSize = fat ? 24 : 12;
    // The sum is made in 64 bits, so two 32-bit values cannot wrap, and starts is read only once
    // the sum is known to fit. With 10 bytes of code, offset 4 and length 6 need marks at 4 and at
    // 10, the end.
    auto onCode = [&](uint64_t offset, uint64_t length) {
        return offset + length <= codeSize && starts[size_t(offset)] && starts[size_t(offset + length)];
    };
    // Clauses follow the 4-byte section header. A small section with one clause has size 4 + 12 =
    // 16, a fat one 4 + 24 = 28.
    for (size_t at = 4; at + clauseSize <= section.size; at += clauseSize)
    {
        const uint32_t flags = fat ? section.U32(at) : section.U16(at);
        const uint64_t tryOffset = fat ? section.U32(at + 4) : section.U16(at + 2);
        const uint64_t tryLength = fat ? section.U32(at + 8) : section.U8(at + 4);
        const uint64_t handlerOffset = fat ? section.U32(at + 12) : section.U16(at + 5);
        const uint64_t handlerLength = fat ? section.U32(at + 16) : section.U8(at + 7);
        // The meaning depends on flags: a type token for a catch (0), the code offset of the
        // filter for 1. For 2 and 4 it is not looked at.
        const uint32_t extra = section.U32(at + (fat ? 20 : 8));
        if (!onCode(tryOffset, tryLength) || !onCode(handlerOffset, handlerLength))
            return Fail("a method's exception clause lies outside its code" + where);
        const bool ok = flags == 0   ? IsToken(extra) && ((extra >> 24) == kTypeDef || (extra >> 24) == kTypeRef ||
                                                          (extra >> 24) == kTypeSpec)
                        : flags == 1 ? onCode(extra, 0)
                                     : flags == 2 || flags == 4;
        if (!ok)
            return Fail("a method's exception clause is malformed" + where);
    }
    return true;
}

// Reads a cell by position, adding up the widths of the columns before it. It tests nothing: row
// must be from 1 to the table's row count, and CheckRows must have succeeded.
uint32_t ImageCheck::Cell(int table, uint32_t row, int column) const
{
    size_t at = m_TableStarts[size_t(table)] + size_t(row - 1) * m_RowSizes[size_t(table)];
    const std::vector<Column>& columns = ColumnsOf(table);
    for (int i = 0; i < column; ++i)
        at += ColumnSize(columns[size_t(i)]);
    return ColumnSize(columns[size_t(column)]) == 2 ? m_Tables.U16(at) : m_Tables.U32(at);
}

// Sizes the runtime allocates objects by: a class's stated size is below
// 1 MB (the format's own limit), so is an explicit field offset, and the
// packing is a power of two up to 128.
bool ImageCheck::CheckLayouts()
{
    const uint32_t kLargest = 0x100000;
    for (uint32_t row = 1; row <= m_Rows[kClassLayout]; ++row)
    {
        const uint32_t packing = Cell(kClassLayout, row, 0);
        // A power of two shares no bit with the number below it: 8 & 7 is 0, while 12 & 11 is 8
        // and fails. 0, which states no packing, passes as well.
        if (Cell(kClassLayout, row, 1) >= kLargest || packing > 128 || (packing & (packing - 1)) != 0)
            return Fail("a class layout's size or packing is out of range (row " + std::to_string(row) + ")");
    }
    for (uint32_t row = 1; row <= m_Rows[kFieldLayout]; ++row)
    {
        if (Cell(kFieldLayout, row, 0) >= kLargest)
            return Fail("a field's explicit offset is out of range (row " + std::to_string(row) + ")");
    }
    return true;
}

// A field's flags as the runtime relies on them: a default value only on a
// constant (literal) field, every constant static and with its default; a
// field with initial data has its data inside the sections.
bool ImageCheck::CheckFields()
{
    const uint32_t kStatic = 0x0010, kLiteral = 0x0040, kHasFieldRVA = 0x0100, kHasDefault = 0x8000;
    for (uint32_t row = 1; row <= m_Rows[kField]; ++row)
    {
        const uint32_t flags = Cell(kField, row, 0);
        const bool literal = (flags & kLiteral) != 0, hasDefault = (flags & kHasDefault) != 0;
        // Public constant flags of 0x8056 pass: literal and default are both set, and masking with
        // 0x0110 leaves just the static bit. The same field without static, or with initial data,
        // fails.
        if (literal != hasDefault || (literal && (flags & (kStatic | kHasFieldRVA)) != kStatic))
            return Fail("a field's flags contradict each other (row " + std::to_string(row) + ")");
    }
    Range data;
    for (uint32_t row = 1; row <= m_Rows[kFieldRVA]; ++row)
    {
        // The inner Cell gives a Field row that CheckRows has found to exist, so it can be used
        // directly as the row of the outer one.
        if ((Cell(kField, Cell(kFieldRVA, row, 1), 0) & kHasFieldRVA) == 0 || !Map(Cell(kFieldRVA, row, 0), 1, data))
            return Fail("a field's initial data lies outside the sections (row " + std::to_string(row) + ")");
    }
    return true;
}

// The runtime walks a type's base types and enclosing types without end
// when they come round to it.
bool ImageCheck::CheckTypeNesting()
{
    const uint32_t types = m_Rows[kTypeDef];
    // Indexed by row number, with 0 for no such type; the extra entry makes room for that 0.
    std::vector<uint32_t> base(types + 1, 0), enclosing(types + 1, 0);
    for (uint32_t row = 1; row <= types; ++row)
    {
        const uint32_t extends = Cell(kTypeDef, row, 3);
        // Tag 0 is kTypeDef, a row of this same table. Other tags leave 0, which ends the chain
        // here.
        if ((extends & 3) == 0)
            base[row] = extends >> 2;
    }
    for (uint32_t row = 1; row <= m_Rows[kNestedClass]; ++row)
        enclosing[Cell(kNestedClass, row, 0)] = Cell(kNestedClass, row, 1);
    // The two relations are walked apart, each with fresh marks, so a type nested in its own base
    // class is not taken for a loop.
    for (const std::vector<uint32_t>* next : {&base, &enclosing})
    {
        // 0 not walked yet, 1 on the chain being walked, 2 known to end.
        std::vector<uint8_t> state(types + 1, 0);
        // Row 0 counts as known to end, so each chain without a loop stops there with no test of
        // its own.
        state[0] = 2;
        for (uint32_t row = 1; row <= types; ++row)
        {
            uint32_t at = row;
            // Walks until it meets a type already marked. If that type is on the present chain,
            // the chain has closed: with 1 -> 2 -> 3 -> 2 the walk stops at 2, which is the type
            // reported.
            while (state[at] == 0)
            {
                state[at] = 1;
                at = (*next)[at];
            }
            if (state[at] == 1)
                return Fail("a type's base or enclosing types come round to it (type " + std::to_string(at) + ")");
            // Marks the finished chain as ending, so later walks stop when they reach it. This
            // keeps the work in proportion to the number of types, even for long chains.
            for (at = row; state[at] == 1; at = (*next)[at])
                state[at] = 2;
        }
    }
    return true;
}

// Tells whether a token found in code or in a catch clause names something that exists. Tables not
// listed fail even if the row exists, as an instruction has no use for them.
bool ImageCheck::IsToken(uint32_t token) const
{
    const uint32_t table = token >> 24, row = token & 0xFFFFFF;
    switch (table)
    {
    // String tokens hold an offset into #US instead of a row, so 0 is allowed and the limit is the
    // size of the heap.
    case 0x70: return row < m_UserStrings.size;
    case kTypeRef: case kTypeDef: case kField: case kMethodDef: case kMemberRef: case kStandAloneSig:
    case kTypeSpec: case kMethodSpec:
        return row != 0 && row <= m_Rows[table];
    default:
        return false;
    }
}

std::string ImageCheck::Run()
{
    // The && stops at the first stage that fails, which later stages depend on: from CheckLayouts
    // on they use Cell. The last result can be dropped, because a failure has already left its
    // text in m_Problem.
    if (ReadHeaders() && CheckRows() && CheckLayouts() && CheckFields() && CheckTypeNesting())
        CheckMethodBodies();
    return m_Problem;
}

} // namespace

// ---- The check ---------------------------------------------------------------------------------

std::string CheckAssemblyImage(const uint8_t* data, size_t size)
{
    // The data is read in place during this call and not kept. A size of 0 fails the first bounds
    // test before a byte is read.
    return ImageCheck(data, size).Run();
}

// Returns false at the first .dll with a problem, after reporting it, and does not look at the
// rest. A folder that cannot be listed counts as having nothing to check and gives true.
bool CheckAssembliesInFolder(const std::string& folder)
{
    std::set<std::string> paths;
    if (!GetFolderContentsAtPath(folder, paths))
        return true;
    for (const std::string& path : paths)
    {
        // The length test must come first, since size() - 4 would wrap for a shorter path. The
        // ending is compared in lower case, so .DLL is checked too.
        if (path.size() < 4 || ToLower(path.substr(path.size() - 4)) != ".dll")
            continue;
        std::string bytes;
        // Stays in place unless the file is read, so an unreadable assembly is treated like a
        // damaged one.
        std::string problem = "it cannot be read";
        if (ReadStringFromFile(&bytes, path))
            problem = CheckAssemblyImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (problem.empty())
            continue;
        FatalErrorString(FormatString("The assembly \"%s\" is damaged: %s. The runtime is not started.",
                                      path.c_str(), problem.c_str()));
        return false;
    }
    return true;
}
