#pragma once
// The visitor that fills an object from a text description instead of a
// stream: each field is looked up by its serialized name ("m_Name",
// "m_LocalPosition", "x") in the current value of a document, so a class's
// one Transfer routine is also the form of its text sources. The data tool
// builds serialized files this way.
//
// The visitor is only the walk; the document behind it is a JSONReadSource
// that the tool implements over its parser and that records every problem
// (wrong type, bad reference) with the path of the field. Fields the source
// does not mention keep the values the constructor gave them.

#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferVisitorBase.h"

// A cursor over a parsed document. It stands on one value; members and
// elements are entered and left in nesting order.
class JSONReadSource
{
public:
    virtual ~JSONReadSource() {}

    // Enters the member of the current value (which must be an object);
    // false, with nothing entered, when there is no such member.
    virtual bool EnterField(const char* name) = 0;
    virtual void LeaveField() = 0;

    // The element count of the current value as an array (0 when it is none).
    virtual size_t BeginArray() = 0;
    virtual void EnterElement(size_t index) = 0;
    virtual void LeaveElement() = 0;

    // The current value as each kind of leaf; a value of another kind or out
    // of range leaves the destination unchanged.
    virtual void ReadBool(bool& value) = 0;
    virtual void ReadInteger(long long& value, long long minimum, long long maximum) = 0;
    virtual void ReadFloat(float& value) = 0;
    virtual void ReadDouble(double& value) = 0;
    virtual void ReadString(std::string& value) = 0;
    virtual void ReadBytes(std::vector<UInt8>& bytes) = 0;
    // The instance ID of the object the current value names, which must be
    // of referencedClassID or derived from it; 0 for the null reference.
    virtual void ReadReference(int& instanceID, int referencedClassID) = 0;
    // The current value is unusable for a reason the field knows (a
    // reference of a class the field cannot hold): recorded with its path.
    virtual void ReportProblem(const std::string& problem) = 0;
};

// The class a reference type may point at; references of other shapes
// declare `static int GetReferencedClassID()`.
template<class Reference>
struct ReferencedClass
{
    static int Get() { return Reference::GetReferencedClassID(); }
};
template<class T>
struct ReferencedClass<PPtr<T>>
{
    static int Get() { return T::GetClassIDStatic(); }
};
template<class T>
struct ReferencedClass<ImmediatePtr<T>>
{
    static int Get() { return T::GetClassIDStatic(); }
};

// A reading visitor: classes that rebuild derived state after their fields
// are read do so here too. Calls that only the stream reader has (raw reads,
// streamed resources) are chosen by the visitor's type, not by IsReading.
class JSONReadTransfer : public LayoutlessTransferBase<JSONReadTransfer, true, false>
{
public:
    explicit JSONReadTransfer(JSONReadSource& source) : m_Source(source) {}

    UInt32 GetFlags() const { return kNoTransferInstructionFlags; }
    // For fields whose shape only the class knows at run time (script fields).
    JSONReadSource& GetSource() { return m_Source; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags = kNoTransferFlags)
    {
        if (!m_Source.EnterField(name))
            return;
        SerializeTraits<T>::Transfer(data, *this);
        m_Source.LeaveField();
    }

    // Raw bytes are an array of byte values; the class sizes its memory from
    // size, then the bytes are copied in.
    void TransferTypelessData(SInt32& size, const char* name, TransferMetaFlags = kNoTransferFlags)
    {
        m_TypelessBytes.clear();
        if (m_Source.EnterField(name))
        {
            m_Source.ReadBytes(m_TypelessBytes);
            m_Source.LeaveField();
        }
        size = SInt32(m_TypelessBytes.size());
    }
    void TransferTypelessDataBytes(SInt32 size, void* data)
    {
        size_t count = size > 0 ? std::min(size_t(size), m_TypelessBytes.size()) : 0;
        if (data != nullptr && count != 0)
            std::copy(m_TypelessBytes.begin(), m_TypelessBytes.begin() + count, static_cast<UInt8*>(data));
    }

    // Sources hold no resource images: every array is given in full.
    void SetActiveResourceImage(ResourceImageKind) {}
    bool HasActiveResourceImage() const { return false; }

    // ---- Element operations of the shared transfers --------------------------

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same<T, bool>::value)
        {
            m_Source.ReadBool(data);
        }
        else if constexpr (std::is_same<T, double>::value)
        {
            m_Source.ReadDouble(data);
        }
        else if constexpr (std::is_floating_point<T>::value)
        {
            float value = float(data);
            m_Source.ReadFloat(value);
            data = T(value);
        }
        else
        {
            static_assert(std::is_integral<T>::value, "a leaf is a number or a bool");
            long long value = static_cast<long long>(data);
            // A 64-bit unsigned leaf reads up to the largest signed value.
            const unsigned long long largest = std::min<unsigned long long>(
                static_cast<unsigned long long>(std::numeric_limits<T>::max()),
                static_cast<unsigned long long>(std::numeric_limits<long long>::max()));
            m_Source.ReadInteger(value, static_cast<long long>(std::numeric_limits<T>::min()),
                                 static_cast<long long>(largest));
            data = T(value);
        }
    }

    template<class Reference>
    void TransferPPtr(Reference& reference)
    {
        int instanceID = reference.GetInstanceID();
        m_Source.ReadReference(instanceID, ReferencedClass<Reference>::Get());
        reference.SetInstanceID(instanceID);
    }

    template<class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags)
    {
        if constexpr (std::is_same<Container, std::string>::value)
        {
            m_Source.ReadString(container);
        }
        else
        {
            typedef SerializeContainerTraits<Container> ContainerTraits;
            typedef typename ContainerTraits::Element Element;
            size_t count = m_Source.BeginArray();
            if constexpr (ContainerTraits::kIsContiguous)
            {
                ContainerTraits::Resize(container, count);
                for (size_t i = 0; i < count; ++i)
                    TransferElement(container[i], i);
            }
            else
            {
                container.clear();
                for (size_t i = 0; i < count; ++i)
                {
                    Element element = Element();
                    TransferElement(element, i);
                    container.insert(container.end(), std::move(element));
                }
            }
        }
    }

private:
    template<class Element>
    void TransferElement(Element& element, size_t index)
    {
        m_Source.EnterElement(index);
        SerializeTraits<Element>::Transfer(element, *this);
        m_Source.LeaveElement();
    }

    JSONReadSource& m_Source;
    std::vector<UInt8> m_TypelessBytes;
};
