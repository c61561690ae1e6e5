#pragma once
// WWW: a script's web request, as the engine sees it. The object lives by a
// reference count (the managed WWW holds one, so does a coroutine waiting on
// it) and is polled: done or not, how far, and once done the bytes or the
// error text. iPhoneWWW runs it over the platform's web session.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/BaseClasses/DelayedCallManager.h"

class KestromWebStream;

class WWW
{
public:
    typedef std::map<std::string, std::string> WWWHeaders;

    enum
    {
        kSecurityPolicyAllowed = 1,
        kTypePlainDownload = 1,
        kTypeCached = 2,
    };

    // A new request, already under way, with count 0: the caller retains it.
    // postData of (null, -1) or a length of 0 makes a GET, which sends no
    // header fields. flag is unused on this platform.
    static WWW* Create(const char* url, const char* postData, int postLength, const WWWHeaders& headers, int flag,
                       bool cached, int version);

    virtual int Retain() = 0;
    // Deletes the request at count 0. Main thread only (a finalizer defers it).
    virtual void Release() = 0;

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual int GetSize() = 0;
    virtual int GetPartialSize() = 0;
    virtual double GetETA() = 0;
    virtual void LockPartialData() {}
    virtual void UnlockPartialData() {}
    virtual void Cancel() = 0;
    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // Null while there is no error.
    virtual const char* GetError() = 0;
    virtual const char* GetUrl() = 0;
    virtual std::string GetInfoText() { return m_InfoText; }
    virtual bool IsDownloadFinished() = 0;
    virtual void FinishStream() {}
    virtual int GetSecurityPolicy() { return kSecurityPolicyAllowed; }
    virtual int GetType() { return kTypePlainDownload; }
    virtual void SetThreadPriority(int priority) { m_ThreadPriority = priority; }
    // The compressed web stream the download turned out to be, or null.
    virtual KestromWebStream* GetStream() { return nullptr; }
    virtual uint32_t GetExpectedSize() = 0;
    // The most bytes the body may have: a longer one, announced or received,
    // ends the request with an error and closes its connection. Set before
    // the first news of the transfer arrives (the frame the request is made).
    virtual void SetMaximumSize(uint32_t bytes)
    {
        m_MaximumSize = bytes;
        m_HasMaximumSize = true;
    }
    uint32_t GetMaximumSize() const { return m_MaximumSize; }
    // Whether the owner set a maximum (only the game's own fetch does).
    bool HasMaximumSize() const { return m_HasMaximumSize; }

    // Requests that exist now (tests: none may leak).
    static size_t GetLiveCount();

protected:
    WWW(bool cached, int version);
    virtual ~WWW();

    bool m_Cached;
    int m_Version;
    int m_ThreadPriority = 2;
    uint32_t m_MaximumSize = 0xffffffffu;
    bool m_HasMaximumSize = false;
    std::string m_InfoText;
};

// Runs callback(object, userData) once, from the delayed calls after the
// scripts' passes, when the request is done; then, or when the object goes
// first, the request is released and cleanup(userData) runs. The record
// holds a reference on the request meanwhile.
void CallWhenDone(WWW* www, DelayedCall* callback, Object* object, void* userData, CleanupUserData* cleanup);
// Ends the object's wait with that userData before the request is done: the
// request is released and cleanup runs, the callback never does.
void CancelCallWhenDone(Object* object, void* userData);
