#pragma once
// The visitor that skips all plain data and hands every object reference to
// a GenerateIDFunctor, with the OR of the meta flags of every field that
// encloses it; with write-back the functor's answer replaces the reference.
// Collecting dependencies, remapping clones and loaded objects, and the
// asset garbage collector all walk objects this way.

#include <vector>

#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/TransferVisitorBase.h"

class PPtrRemapTransfer : public LayoutlessTransferBase<PPtrRemapTransfer, false, true>
{
public:
    PPtrRemapTransfer(UInt32 options, bool writeBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    UInt32 GetFlags() const { return m_Options; }
    bool IsWritingBack() const { return m_WriteBack; }

    // Types that cannot hold a reference are not visited at all.
    template<class T>
    void Transfer(T& data, const char*, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::kMightContainPPtr)
        {
            bool pushed = metaFlags != kNoTransferFlags;
            if (pushed)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (pushed)
                PopMetaFlag();
        }
    }

    void TransferTypelessData(SInt32&, const char*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferTypelessDataBytes(SInt32, void*) {}

    // The new top is the flags OR the current top.
    void PushMetaFlag(TransferMetaFlags metaFlags);
    void PopMetaFlag();
    TransferMetaFlags GetMetaFlags() const { return m_CurrentMetaFlags; }

    // ---- Element operations of the shared transfers --------------------------

    template<class T>
    void TransferBasicData(T&)
    {
    }

    template<class Reference>
    void TransferPPtr(Reference& reference)
    {
        SInt32 newID = m_Functor->GenerateInstanceID(reference.GetInstanceID(), m_CurrentMetaFlags);
        if (m_WriteBack)
            reference.SetInstanceID(newID);
    }

    template<class Container>
    void TransferSTLStyleArray(Container& container, TransferMetaFlags)
    {
        typedef SerializeContainerTraits<Container> ContainerTraits;
        typedef typename ContainerTraits::Element Element;
        if constexpr (!SerializeTraits<Element>::kMightContainPPtr)
        {
            return;
        }
        else if constexpr (ContainerTraits::kIsContiguous)
        {
            for (Element& element : container)
                Transfer(element, "data");
        }
        else
        {
            // Keys of sets and maps are const and their order may change:
            // remap copies and, when writing back, rebuild the container.
            std::vector<Element> elements(container.begin(), container.end());
            for (Element& element : elements)
                Transfer(element, "data");
            if (m_WriteBack)
            {
                container.clear();
                for (Element& element : elements)
                    container.insert(container.end(), std::move(element));
            }
        }
    }

private:
    GenerateIDFunctor* m_Functor;
    std::vector<TransferMetaFlags> m_MetaFlagStack;
    TransferMetaFlags m_CurrentMetaFlags;
    UInt32 m_Options;
    bool m_WriteBack;
};
