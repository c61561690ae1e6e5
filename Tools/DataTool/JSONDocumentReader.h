#pragma once
// The data tool's side of JSONReadTransfer: a cursor over the "fields" of one
// object of a source, which checks every value against the field that reads
// it and records each problem with the source file, the object and the path
// of the field ("m_Container[2].second"). References are handed to the
// builder, which knows every object of the run.

#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/Serialize/JSONReadTransfer.h"

// Where a problem was found, for its message.
struct SourceObjectContext
{
    std::string sourcePath;
    std::string objectName;
    std::string className;
};

// Turns a reference value of a source into the instance ID of its object.
class SourceReferenceResolver
{
public:
    virtual ~SourceReferenceResolver() {}
    // False, with the reason, when the value names no object of the run or
    // one of a class the field cannot hold.
    virtual bool ResolveReference(const nlohmann::json& value, int referencedClassID, int& instanceID,
                                  std::string& reason) = 0;
};

class JSONDocumentReader : public JSONReadSource
{
public:
    JSONDocumentReader(const nlohmann::json& fields, const SourceObjectContext& context,
                       SourceReferenceResolver& resolver, std::vector<std::string>& errors);

    // After the object's transfer: every member that no field read is an unknown field.
    void ReportUnknownFields();

    bool EnterField(const char* name) override;
    void LeaveField() override;
    size_t BeginArray() override;
    void EnterElement(size_t index) override;
    void LeaveElement() override;
    void ReadBool(bool& value) override;
    void ReadInteger(long long& value, long long minimum, long long maximum) override;
    void ReadFloat(float& value) override;
    void ReadDouble(double& value) override;
    void ReadString(std::string& value) override;
    void ReadBytes(std::vector<UInt8>& bytes) override;
    void ReadReference(int& instanceID, int referencedClassID) override;
    void ReportProblem(const std::string& problem) override;

private:
    // Raw bytes and texts may be given as {"file": name}: the contents of the
    // file of that name beside the source (a shader's text stays its ".shader" file).
    static bool IsFileReference(const nlohmann::json& value);
    bool ReadTextFromFileBesideSource(const std::string& name, std::string& contents);

    struct Frame
    {
        const nlohmann::json* value;
        std::string segment;  // ".m_Name" or "[3]"
    };

    const nlohmann::json& Current() const { return *m_Stack.back().value; }
    std::string CurrentPath() const;
    void Push(const nlohmann::json& value, std::string segment);
    // The current value is read as one leaf: its members are not fields.
    void MarkReadWhole() { m_ReadWhole.insert(&Current()); }
    void ReportWrongType(const char* expected);
    void Report(const std::string& path, const std::string& problem);
    void ReportUnknownFieldsBelow(const nlohmann::json& value, const std::string& path);

    std::vector<Frame> m_Stack;
    const SourceObjectContext& m_Context;
    SourceReferenceResolver& m_Resolver;
    std::vector<std::string>& m_Errors;
    std::unordered_set<const nlohmann::json*> m_Visited;
    std::unordered_set<const nlohmann::json*> m_ReadWhole;
    // A value that is wrong once is reported once, however many fields look into it.
    std::unordered_set<const nlohmann::json*> m_Reported;
};

// "a number", "an object"... for messages.
const char* DescribeJSONType(const nlohmann::json& value);
