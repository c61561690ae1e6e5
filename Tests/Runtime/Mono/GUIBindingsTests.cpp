// The immediate-mode GUI's internal calls reached from the engine assembly's
// own declarations: the 57 names registered, the managed fields the engine
// reads in place found by name, the clip stack through a managed Event, the
// control-ID lists' errors, and the small state calls.

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <map>
#include <string>

#include "Runtime/Export/GUIBindings.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Looks only in the KestromEngine namespace of the engine image. Mono keeps one MonoClass for a
// class, so the tests can compare this pointer directly with an object's own class.
MonoClass* EngineClass(const char* name)
{
    MonoImage* image = ScriptingTestRuntime::Get().LoadedManager().GetEngineImage();
    return mono_class_from_name(image, "KestromEngine", name);
}

// Invokes an engine method by class and name (access is not checked), its
// exception's class name in *exceptionClass.
MonoObject* InvokeEngine(const char* className, const char* method, int argumentCount, void** arguments,
                         std::string* exceptionClass = nullptr, MonoObject* self = nullptr)
{
    // The lookup goes by name and argument count alone, so argumentCount has to match the managed
    // declaration and not just the length of the array.
    MonoMethod* target = mono_class_get_method_from_name(EngineClass(className), method, argumentCount);
    EXPECT_NE(nullptr, target) << className << "." << method;
    // The EXPECT above records the failure but does not leave the function, so this return keeps a
    // null method from being invoked.
    if (target == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    // Mono takes the address of the value for a value-type argument and the object pointer itself
    // for a reference. A value-type result comes back boxed, which is why callers pass it to
    // Unbox.
    MonoObject* result = mono_runtime_invoke(target, self, arguments, &exception);
    // The string is also written when nothing was thrown, as the empty string, so a caller never
    // reads a name left from an earlier call.
    if (exceptionClass != nullptr)
        *exceptionClass = exception != nullptr ? mono_class_get_name(mono_object_get_class(exception)) : "";
    // A caller that gives no exceptionClass expects no exception, so one that arrives fails the
    // test by name instead of passing as a null result.
    if (exception != nullptr && exceptionClass == nullptr)
        ADD_FAILURE() << className << "." << method << " threw " << mono_class_get_name(mono_object_get_class(exception));
    return result;
}

// Copies the value out of the box unchecked. T must have the size of the managed type, hence
// MonoBoolean for a managed bool and not the C++ one, and boxed must not be null.
template <class T>
T Unbox(MonoObject* boxed)
{
    return *static_cast<T*>(mono_object_unbox(boxed));
}

// Runs the default constructor first and writes the mouse position afterwards, so that the
// constructor cannot overwrite it. The field is set directly, past any managed property.
MonoObject* NewEvent(Vector2f mouse)
{
    MonoObject* event = mono_object_new(mono_domain_get(), EngineClass("Event"));
    mono_runtime_object_init(event);
    MonoClassField* field = mono_class_get_field_from_name(EngineClass("Event"), "m_MousePosition");
    mono_field_set_value(event, field, &mouse);
    return event;
}

// Copies the field as it stands at the call, so a test has to call it again after each step that
// may rewrite the event.
Vector2f EventMouse(MonoObject* event)
{
    Vector2f mouse;
    mono_field_get_value(event, mono_class_get_field_from_name(EngineClass("Event"), "m_MousePosition"), &mouse);
    return mouse;
}

class GUIBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted());
        // The returned manager is dropped here, since EngineClass asks for it again at each
        // lookup.
        ScriptingTestRuntime::Get().LoadedManager();
    }
};

} // namespace

TEST_F(GUIBindings, FiftySevenCallsAreRegisteredClassByClass)
{
    // The counts add up to the 57 of the test's name: 9 + 18 + 1 + 12 + 14 + 3. A call added to or
    // taken from one of these classes needs its number changed here.
    const std::map<std::string, int> expected = {{"GUI", 9},      {"GUIUtility", 18}, {"GUISettings", 1},
                                                 {"GUIClip", 12}, {"GUIStyle", 14},   {"IDList", 3}};
    std::map<std::string, int> counted;
    for (const char* name : GetRegisteredInternalCallNames())
    {
        const std::string full = name;
        const size_t colons = full.find("::");
        // Takes what lies between the 14 characters of "KestromEngine." and the "::". In a name
        // that starts "KestromEngine.GUIClip::" the colons are at 21, so 21 - 14 = 7 characters
        // are kept: "GUIClip".
        const std::string className = full.substr(std::string("KestromEngine.").size(),
                                                  colons - std::string("KestromEngine.").size());
        // Registered calls of classes outside the table are passed over, so bindings of other
        // parts of the engine do not disturb this test.
        if (expected.count(className) != 0)
            ++counted[className];
    }
    // Whole maps are compared: a listed class with no registered call has no entry in counted, and
    // that fails as a wrong number does.
    EXPECT_EQ(expected, counted);
}

TEST_F(GUIBindings, TheFieldsReadInPlaceAreFoundByName)
{
    const GUIScriptLayouts& layouts = GetGUIScriptLayouts();
    // Fatal, because the offsets below say nothing unless the fields were found.
    ASSERT_TRUE(layouts.complete);
    // A Mono object begins with two pointer-sized header words, so its first field lies at 16 with
    // 8-byte pointers.
    const int header = int(2 * sizeof(void*));
    EXPECT_EQ(header, layouts.offsets.eventType);
    // The type takes 4 bytes and the mouse position two floats, 8 bytes. With a 16-byte header the
    // three fields lie at 16, 20 and 28. A managed field put between them would move the later
    // ones.
    EXPECT_EQ(header + 4, layouts.offsets.eventMousePosition);
    EXPECT_EQ(header + 12, layouts.offsets.eventDelta);
    EXPECT_EQ(header, layouts.offsets.stylePointer);
    // The draw block: a string, a texture, the pointer, then the rectangle.
    EXPECT_EQ(0, layouts.offsets.drawText);
    // The draw block's offsets count from its own start, without an object header. Three
    // pointer-sized members come before the rectangle, which puts it at 24 with 8-byte pointers.
    EXPECT_EQ(int(3 * sizeof(void*)), layouts.offsets.drawPosition);
}

TEST_F(GUIBindings, TheClipStackRewritesTheManagedEventsMouse)
{
    MonoObject* event = NewEvent(Vector2f(15.0f, 20.0f));
    int layout = 8;
    void* begin[] = {event, &layout};
    // Begin and the Push below each add one level to the clip stack. The stack is shared engine
    // state, so the test has to take both off again.
    InvokeEngine("GUIClip", "Begin", 2, begin);
    Rectf rect(10.0f, 10.0f, 100.0f, 50.0f);
    Vector2f zero(0.0f, 0.0f);
    MonoBoolean reset = false;
    void* push[] = {event, &layout, &rect, &zero, &zero, &reset};
    InvokeEngine("GUIClip", "INTERNAL_CALL_Push", 6, push);
    // The event's mouse is now relative to the pushed rectangle: (15, 20) less its corner (10, 10)
    // gives (5, 10), written into the managed object itself.
    EXPECT_EQ(Vector2f(5.0f, 10.0f), EventMouse(event));
    EXPECT_TRUE(Unbox<MonoBoolean>(InvokeEngine("GUIClip", "get_enabled", 0, nullptr)));
    Vector2f point(15.0f, 20.0f);
    void* clip[] = {&point};
    // The point is passed by address and changed in place, by the same shift as the event's mouse.
    InvokeEngine("GUIClip", "INTERNAL_CALL_Clip_Vector2", 1, clip);
    EXPECT_EQ(Vector2f(5.0f, 10.0f), point);

    std::string thrown;
    void* nullEvent[] = {nullptr, &layout};
    // Pop with a null event has to raise before it touches the stack: the depth stays at 2, and
    // the proper Pop and End after it still find their levels.
    InvokeEngine("GUIClip", "Pop", 2, nullEvent, &thrown);
    EXPECT_EQ("NullReferenceException", thrown);
    EXPECT_EQ(2u, GetGUIClipState().GetDepth());
    void* pop[] = {event, &layout};
    InvokeEngine("GUIClip", "Pop", 2, pop);
    // End takes only the second of Begin's arguments, so the array is passed from its second slot.
    InvokeEngine("GUIClip", "End", 1, &begin[1]);
    EXPECT_EQ(0u, GetGUIClipState().GetDepth());
}

TEST_F(GUIBindings, ADetachedIDListRaisesAndALiveOneHandsOutIDs)
{
    LogCapture log;
    const char* const methods[] = {"ResetIdx", "CalculateNextFromHintList", "Internal_SkipToControlID"};
    // The messages do not spell the calls as the methods do: "ResetIDx" stands against ResetIdx,
    // and the last one lacks the Internal_ prefix. The comparison is exact, so the two arrays must
    // stay separate and in the same order.
    const char* const texts[] = {"ResetIDx", "CalculateNextFromHintList", "SkipToControlID"};
    for (int i = 0; i < 3; ++i)
    {
        void* list = nullptr;
        int hint = 5;
        // The list is a pointer passed by value, so the slot holds the address of the variable
        // that contains the null. ResetIdx has one parameter and leaves the second slot unread.
        void* arguments[] = {&list, &hint};
        MonoMethod* method = mono_class_get_method_from_name(EngineClass("IDList"), methods[i], i == 0 ? 1 : 2);
        ASSERT_NE(nullptr, method);
        MonoObject* exception = nullptr;
        // Invoked directly and not through InvokeEngine, which hands back only the exception's
        // class name, while the message is checked here too.
        mono_runtime_invoke(method, nullptr, arguments, &exception);
        ASSERT_NE(nullptr, exception) << methods[i];
        EXPECT_EQ(std::string("NullReferenceException"), mono_class_get_name(mono_object_get_class(exception)));
        MonoString* message = nullptr;
        // The field is looked up on System.Exception, the base class that declares it, and read
        // raw, without running the managed Message property.
        MonoClassField* field = mono_class_get_field_from_name(mono_get_exception_class(), "_message");
        mono_field_get_value(exception, field, &message);
        EXPECT_EQ(std::string(texts[i]) + " accessing GUI state from destroyed monobehaviour",
                  MonoStringToCpp(message));
    }

    GUIState state;
    // A live list is the same argument with the address of a real GUIState in it. The state is
    // local to the test, so nothing may use the list after the test ends.
    void* record = &state;
    int hint = 42;
    void* next[] = {&record, &hint};
    // The first ID's value is not pinned, only its relations: the same hint asked again gives the
    // next number, and after a reset the count starts over at the first.
    const int first = Unbox<int>(InvokeEngine("IDList", "CalculateNextFromHintList", 2, next));
    EXPECT_EQ(first + 1, Unbox<int>(InvokeEngine("IDList", "CalculateNextFromHintList", 2, next)));
    InvokeEngine("IDList", "ResetIdx", 1, next);
    EXPECT_EQ(first, Unbox<int>(InvokeEngine("IDList", "CalculateNextFromHintList", 2, next)));
    // The global list's managed wrapper was made with the engine assembly.
    MonoObject* windows = InvokeEngine("GUIUtility", "GetInGameWindowsIDList", 0, nullptr);
    ASSERT_NE(nullptr, windows);
    EXPECT_EQ(EngineClass("IDList"), mono_object_get_class(windows));
}

// The copy buffer keeps what it is given: a zero character stays, a
// character beyond U+FFFF stays whole, a lone surrogate half becomes U+FFFD.
TEST_F(GUIBindings, TheCopyBufferKeepsEveryCharacter)
{
    struct Case
    {
        const char* what;
        std::u16string given, readBack;
    };
    // The literals are split after the escapes because a hex escape takes in every hex digit that
    // follows, and "b" is one. The zero character needs the explicit length 3, since a string
    // built from a bare pointer would stop at it.
    const Case cases[] = {
        {"lone surrogate", u"a\xD800" u"b", u"a\xFFFD" u"b"},
        {"zero character", std::u16string(u"a\0b", 3), std::u16string(u"a\0b", 3)},
        {"pair beyond U+FFFF", u"x\U0001F600y", u"x\U0001F600y"},
        {"empty", u"", u""},
    };
    for (const Case& c : cases)
    {
        // The length is passed along, so a zero character inside the text does not end the managed
        // string.
        void* copy[] = {mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(c.given.data()),
                                              int32_t(c.given.size()))};
        InvokeEngine("GUIUtility", "set_systemCopyBuffer", 1, copy);
        MonoString* back = reinterpret_cast<MonoString*>(InvokeEngine("GUIUtility", "get_systemCopyBuffer", 0, nullptr));
        ASSERT_NE(nullptr, back) << c.what;
        // Read as raw UTF-16 units with the managed length, so no conversion in the test can hide
        // a changed or lost unit.
        const std::u16string read(reinterpret_cast<const char16_t*>(mono_string_chars(back)),
                                  size_t(mono_string_length(back)));
        EXPECT_TRUE(read == c.readBack) << c.what;
    }
}

TEST_F(GUIBindings, StateCallsReachTheGUIManagerShellAndConstants)
{
    // Remembers whether the test made the manager, so that at the end it takes down only its own
    // and leaves one that was already there.
    const bool madeManager = GetGUIManagerPtr() == nullptr;
    if (madeManager)
        InitializeGUIManager();
    EXPECT_FLOAT_EQ(2.0f, Unbox<float>(InvokeEngine("GUISettings", "Internal_GetCursorFlashSpeed", 0, nullptr)));
    EXPECT_TRUE(Unbox<MonoBoolean>(InvokeEngine("GUI", "get_usePageScrollbars", 0, nullptr)));
    MonoBoolean no = false;
    void* flag[] = {&no};
    InvokeEngine("GUIUtility", "SetHasKeyboardControl", 1, flag);
    // The flag is expected to read true even after a script has passed false.
    EXPECT_TRUE(GetGUIManager().GetHasKeyboardControl());
    int depth = 4;
    void* depthArgument[] = {&depth};
    InvokeEngine("GUI", "set_depth", 1, depthArgument);
    EXPECT_EQ(4, Unbox<int>(InvokeEngine("GUI", "get_depth", 0, nullptr)));

    // Non-ASCII text makes the trip from UTF-8 to a managed string and back, so a conversion that
    // works byte by byte would show.
    void* copy[] = {CreateMonoString("Grüße, 世界")};
    InvokeEngine("GUIUtility", "set_systemCopyBuffer", 1, copy);
    EXPECT_EQ("Grüße, 世界",
              MonoStringToCpp(reinterpret_cast<MonoString*>(InvokeEngine("GUIUtility", "get_systemCopyBuffer", 0, nullptr))));

    LogCapture log;
    // These indices give null without an exception, as InvokeEngine would report one. The log
    // capture already covers them, so the single message counted below also shows that none of
    // them reported the missing game skin.
    for (int index : {5, -1, 1})
    {
        void* skin[] = {&index};
        EXPECT_EQ(nullptr, InvokeEngine("GUIUtility", "Internal_LoadSkin", 1, skin)) << index;
    }
    // Without the resource, the game skin is one made at run time.
    int game = 0;
    void* gameSkin[] = {&game};
    MonoObject* standIn = InvokeEngine("GUIUtility", "Internal_LoadSkin", 1, gameSkin);
    ASSERT_NE(nullptr, standIn);
    EXPECT_EQ(EngineClass("GUISkin"), mono_object_get_class(standIn));
    EXPECT_EQ(1, log.Count("The resource GameSkin/GameSkin.guiskin could not be loaded from the resource file!"));
    if (madeManager)
        CleanupGUIManager();
}

namespace
{

// The field is found through the object's own class; value is the address of the data to copy. The
// ASSERT leaves only this helper: an unknown name fails the test and skips the write, but the
// caller goes on.
void SetField(MonoObject* object, const char* name, void* value)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
    ASSERT_NE(nullptr, field) << name;
    mono_field_set_value(object, field, value);
}

// Returns the object the field refers to, not a copy, so a SetField on the result changes what the
// owner holds.
MonoObject* GetObjectField(MonoObject* object, const char* name)
{
    MonoObject* value = nullptr;
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
}

} // namespace

TEST_F(GUIBindings, ApplyCopiesTheManagedStyleInRecordOrder)
{
    MonoObject* managed = mono_object_new(mono_domain_get(), EngineClass("GUIStyle"));
    mono_runtime_object_init(managed);
    GUIStyle* native = nullptr;
    // The constructor has already made the native record. The pointer is borrowed from the managed
    // style and is good only until Cleanup below.
    mono_field_get_value(managed, mono_class_get_field_from_name(EngineClass("GUIStyle"), "m_Ptr"), &native);
    ASSERT_NE(nullptr, native);
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), native->states[GUIStyle::kHover].textColor);

    // Edge sets in declaration order: border, padding, margin, overflow.
    const char* const edges[] = {"m_Border", "m_Padding", "m_Margin", "m_Overflow"};
    // Numbers the sixteen sides 1 to 16, so a swapped edge or side shows up. Side s of edge e,
    // both from 0, gets 4e + s + 1: padding's bottom is 4 + 3 + 1 = 8 and margin's left is 8 + 0 +
    // 1 = 9.
    int value = 1;
    for (const char* edge : edges)
    {
        MonoObject* offsets = GetObjectField(managed, edge);
        for (const char* side : {"m_Left", "m_Right", "m_Top", "m_Bottom"})
        {
            int side_value = value++;
            SetField(offsets, side, &side_value);
        }
    }
    ColorRGBAf hoverColor(0.25f, 0.5f, 0.75f, 1.0f);
    SetField(GetObjectField(managed, "m_Hover"), "m_TextColor", &hoverColor);
    // The values from here on mostly differ from one another, so two fields read in the wrong
    // order would not compare equal by chance.
    int imagePosition = 2, alignment = 4, clipping = 0, fontSize = 7, fontStyle = 8;
    MonoBoolean wrap = true;
    Vector2f contentOffset(1, 2), clipOffset(3, 4);
    float fixedWidth = 5, fixedHeight = 6;
    SetField(managed, "m_ImagePosition", &imagePosition);
    SetField(managed, "m_Alignment", &alignment);
    SetField(managed, "m_WordWrap", &wrap);
    SetField(managed, "m_TextClipping", &clipping);
    SetField(managed, "m_ContentOffset", &contentOffset);
    SetField(managed, "m_ClipOffset", &clipOffset);
    SetField(managed, "m_FixedWidth", &fixedWidth);
    SetField(managed, "m_FixedHeight", &fixedHeight);
    SetField(managed, "m_FontSize", &fontSize);
    SetField(managed, "m_FontStyle", &fontStyle);
    // Apply takes no arguments and works on the managed style passed as self. It writes into the
    // record native already points to, so the pointer is not fetched again.
    InvokeEngine("GUIStyle", "Apply", 0, nullptr, nullptr, managed);

    EXPECT_EQ(1, native->border.left);
    EXPECT_EQ(8, native->padding.bottom);
    EXPECT_EQ(9, native->margin.left);
    EXPECT_EQ(16, native->overflow.bottom);
    EXPECT_EQ(hoverColor, native->states[GUIStyle::kHover].textColor);
    EXPECT_EQ(GUIStyle::kImageOnly, native->imagePosition);
    EXPECT_EQ(4, native->alignment);
    EXPECT_TRUE(native->wordWrap);
    EXPECT_EQ(0, native->textClipping);
    EXPECT_EQ(Vector2f(1, 2), native->contentOffset);
    EXPECT_EQ(Vector2f(3, 4), native->clipOffset);
    EXPECT_EQ(5.0f, native->fixedWidth);
    EXPECT_EQ(6.0f, native->fixedHeight);
    EXPECT_EQ(7, native->fontSize);
    EXPECT_EQ(8, native->fontStyle);

    // A null text measures as the empty one.
    void* pointer = native;
    float width = 100.0f;
    void* height[] = {&pointer, nullptr, nullptr, &width};
    // The 6 is the fixedHeight that Apply copied above, so these checks depend on that step.
    EXPECT_FLOAT_EQ(6.0f, Unbox<float>(InvokeEngine("GUIStyle", "Internal_CalcHeight", 4, height)));

    InvokeEngine("GUIStyle", "Cleanup", 0, nullptr, nullptr, managed);
    // The field is read again because Cleanup clears the managed pointer; the local copy would
    // still hold the old address.
    mono_field_get_value(managed, mono_class_get_field_from_name(EngineClass("GUIStyle"), "m_Ptr"), &native);
    EXPECT_EQ(nullptr, native);
}

// Threads that remake one style's record while others let go of it (the
// constructor's and the finalizer's entries, called by reflection) leave
// every record they made released once: none stays listed for the quit to
// free again, none is lost.
TEST_F(GUIBindings, ThreadsRemakingOneStyleReleaseEachRecordOnce)
{
    // Styles made elsewhere in the program may still be listed, so the test compares with a
    // starting count and not with zero.
    const size_t before = CountManagedGUIStyleRecords();
    int threads = 3;
    int rounds = 20000;
    void* arguments[] = {&threads, &rounds};
    ScriptingTestRuntime::Get().CallTestMethod("GUICalls", "RemakeOneStyleOnThreads", arguments);
    // Deferred releases are run before counting, so that one still waiting is not taken for a lost
    // record.
    ReleaseDeferredRecords();
    EXPECT_EQ(before, CountManagedGUIStyleRecords());
}

// A style's finalizer runs on the runtime's own thread, also while the main
// thread takes the engine's managers down: its release finds the record
// through the style's own class, never through a manager.
TEST_F(GUIBindings, AStylesReleaseNeedsNoEngineManager)
{
    const size_t before = CountManagedGUIStyleRecords();
    MonoObject* managed = mono_object_new(mono_domain_get(), EngineClass("GUIStyle"));
    mono_runtime_object_init(managed);
    // Shows that the constructor listed a record. Without this, the equal counts at the end would
    // also hold if none had been made.
    ASSERT_EQ(before + 1, CountManagedGUIStyleRecords());

    Object* manager = GetManagerPtrFromContext(ManagerContext::kMonoManager);
    // The manager is only hidden, not destroyed: its pointer is kept and put back right after the
    // call. InvokeEngine reports failures without leaving the test, so the restoring line is
    // reached even then.
    SetManagerPtrInContext(ManagerContext::kMonoManager, nullptr);
    InvokeEngine("GUIStyle", "Cleanup", 0, nullptr, nullptr, managed);
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
    ReleaseDeferredRecords();

    EXPECT_EQ(before, CountManagedGUIStyleRecords());
    void* native = nullptr;
    mono_field_get_value(managed, mono_class_get_field_from_name(EngineClass("GUIStyle"), "m_Ptr"), &native);
    EXPECT_EQ(nullptr, native);
}
