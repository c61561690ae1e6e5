#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include "Platform/Web/WebBody.h"
#include "Platform/Web/WebDownloadBudget.h"
#include "Platform/Web/WebSession.h"
#include "PlatformDependent/iPhonePlayer/iPhoneDeviceInfo.h"
#include "Runtime/Misc/KestromWebStream.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

WWWClock* s_Clock = &GetTimeSinceStartup;

const char kOutOfMemory[] = "WWW: out of memory";
const char kCancelled[] = "WWW request was cancelled";
const char kTooLarge[] = "WWW: the body is larger than the request allows";
const char kOverBudget[] = "WWW: the downloads are larger than their memory budget";
// A stream's decoded data counts in the downloads' budget, as the bodies do.
WebStreamMemory DownloadsMemory()
{
    WebStreamMemory memory;
    memory.reserve = &ReserveWebDownloadMemory;
    memory.release = &ReleaseWebDownloadMemory;
    memory.claim = &ClaimWebDownloadMemory;
    memory.claimLimit = &GetWebDownloadClaimLimit;
    return memory;
}

class iPhoneWWW : public WWW, private WebTransferDelegate
{
public:
    iPhoneWWW(const char* url, const char* postData, int postLength, const WWWHeaders& headers, bool cached,
              int version);

    int Retain() override;
    void Release() override;
    const uint8_t* GetData() override { return m_Body->GetBytes(); }
    const uint8_t* GetPartialData() override { return m_Body->GetBytes(); }
    int GetSize() override { return static_cast<int>(m_Size); }
    int GetPartialSize() override { return static_cast<int>(m_Size); }
    double GetETA() override { return m_Finished ? 0.0 : m_ETA; }
    void Cancel() override;
    // A stream is done once its ready entries are decoded or it failed.
    bool IsDone() override
    {
        if (m_Stream == nullptr || !m_Error.empty())
            return m_Finished;
        EndTransferOfFailedStream();
        return m_Stream->IsReady() || m_Stream->GetError() != nullptr;
    }
    float GetProgress() override;
    float GetUploadProgress() override { return m_UploadFinished ? 1.0f : 0.0f; }
    const char* GetError() override
    {
        if (m_Error.empty() && m_Stream != nullptr)
            return m_Stream->GetError();
        return m_Error.empty() ? nullptr : m_Error.c_str();
    }
    const char* GetUrl() override { return m_Url.c_str(); }
    bool IsDownloadFinished() override { return m_Finished; }
    // Without an announced length, a stream's header tells its whole size.
    uint32_t GetExpectedSize() override { return m_EstimatedSize != 0 ? m_EstimatedSize : m_StreamSize; }
    KestromWebStream* GetStream() override { return m_Stream; }
    // The session keeps no more of a longer body than tells it is longer;
    // one that is longer already ends the request now.
    void SetMaximumSize(uint32_t bytes) override
    {
        WWW::SetMaximumSize(bytes);
        if (m_Finished)
            return;
        if (m_Size > bytes)
            EndWithError(kTooLarge);
        else
            m_Session->LimitBody(m_Transfer, bytes);
    }
    // For an owner that needs the stream's files now: waits for the decoder.
    void FinishStream() override
    {
        if (m_Stream != nullptr)
            m_Stream->WaitForThreadAndUpdate();
    }
    void SetThreadPriority(int priority) override
    {
        WWW::SetThreadPriority(priority);
        if (m_Stream != nullptr)
            m_Stream->SetThreadPriority(priority);
    }

private:
    ~iPhoneWWW() override;

    void DidReceiveResponse(int status, int64_t contentLength) override;
    void DidReceiveData(const char* bytes, size_t size) override;
    void DidFinish() override
    {
        m_Finished = true;
        FeedStream(true);
    }
    void DidFail(const std::string& error) override;

    // Hands the new bytes to the stream once the first bytes showed one.
    void FeedStream(bool final);
    // A stream that failed needs no more of the download: the transfer
    // ends (what arrived stays readable, counted in the budget).
    void EndTransferOfFailedStream();
    void UpdateETA();
    // Stops the transfer and ends the request with the error.
    void EndWithError(const char* error);

    WebSession* m_Session;
    WebSession::TransferID m_Transfer = 0;
    std::string m_Url;
    std::mutex m_CountMutex;
    int m_RefCount = 0;

    bool m_Finished = false;
    bool m_UploadFinished = false;
    // Written by the session's worker; the bytes up to m_Size are ours.
    std::shared_ptr<WebBody> m_Body;
    std::string m_Error;
    double m_ETA = std::numeric_limits<double>::infinity();
    uint32_t m_EstimatedSize = 0;
    uint32_t m_Size = 0;
    double m_StartTime;

    KestromWebStream* m_Stream = nullptr;
    uint32_t m_StreamSize = 0;
    bool m_StreamChecked = false;
    uint32_t m_BytesFed = 0;
};

iPhoneWWW::iPhoneWWW(const char* url, const char* postData, int postLength, const WWWHeaders& headers,
                     bool cached, int version)
    : WWW(cached, version), m_Session(&GetWebSession()), m_Body(std::make_shared<WebBody>()),
      m_StartTime(s_Clock())
{
    WebRequest request;
    // Credentials come from the authority only and never stay in the URL the request keeps.
    if (!SplitWebURL(url != nullptr ? url : "", &request.url, &request.user, &request.password))
        request.url = m_Url = url != nullptr ? url : "";
    else
        m_Url = request.url;
    if (postData != nullptr && postLength > 0)
    {
        request.postData.assign(postData, static_cast<size_t>(postLength));
        request.headers.assign(headers.begin(), headers.end());
    }
    request.body = m_Body;
    m_Transfer = m_Session->Start(request, this);
}

iPhoneWWW::~iPhoneWWW()
{
    if (!m_Finished)
        m_Session->Cancel(m_Transfer);
    if (m_Stream != nullptr)
        m_Stream->Release();
    LetGoOfWebBody(std::move(m_Body));
}

int iPhoneWWW::Retain()
{
    std::lock_guard<std::mutex> lock(m_CountMutex);
    return ++m_RefCount;
}

void iPhoneWWW::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_CountMutex);
        if (--m_RefCount > 0)
            return;
    }
    delete this;
}

// A cancelled request ends now, with an error, so that whoever waits for it resumes.
void iPhoneWWW::Cancel()
{
    if (!m_Finished)
        EndWithError(kCancelled);
}

float iPhoneWWW::GetProgress()
{
    return m_EstimatedSize > 0 ? static_cast<float>(m_Size) / static_cast<float>(m_EstimatedSize) : 0.0f;
}

void iPhoneWWW::DidReceiveResponse(int, int64_t contentLength)
{
    if (contentLength > static_cast<int64_t>(m_MaximumSize))
    {
        EndWithError(kTooLarge);
        return;
    }
    if (contentLength > 0)
        m_EstimatedSize = contentLength > kMaxWWWBodySize ? kMaxWWWBodySize : static_cast<uint32_t>(contentLength);
    m_UploadFinished = true;
}

// The bytes already lie in the body, after those before them: nothing is copied.
void iPhoneWWW::DidReceiveData(const char*, size_t size)
{
    if (size == 0)
        return;
    uint64_t needed = static_cast<uint64_t>(m_Size) + size;
    if (needed > m_MaximumSize)
    {
        EndWithError(kTooLarge);
        return;
    }
    m_Size = static_cast<uint32_t>(needed);
    UpdateETA();
    FeedStream(false);
}

void iPhoneWWW::FeedStream(bool final)
{
    if (!m_StreamChecked)
    {
        WebStreamHeader header;
        switch (ParseStreamHeader(GetData(), GetData() + m_Size, &header))
        {
        case kWebStreamHeaderParsed:
            // The request's maximum bounds what the stream may decode too;
            // without one, the stream's own ceiling does.
            m_Stream = new KestromWebStream(HasMaximumSize() ? m_MaximumSize : kDefaultMaximumDecodedSize,
                                            DownloadsMemory());
            m_Stream->SetThreadPriority(m_ThreadPriority);
            m_StreamSize = std::min(header.completeSize, kMaxWWWBodySize);
            m_Stream->Retain();
            m_StreamChecked = true;
            break;
        case kWebStreamNotAStream:
            m_StreamChecked = true;
            break;
        case kWebStreamHeaderIncomplete:
            // A body that ends before its header is whole is a plain download.
            m_StreamChecked = final;
            break;
        }
    }
    if (m_Stream == nullptr)
        return;
    m_Stream->FeedDownloadedData(GetData() + m_BytesFed, m_Size - m_BytesFed, final);
    m_BytesFed = m_Size;
    EndTransferOfFailedStream();
}

void iPhoneWWW::EndTransferOfFailedStream()
{
    if (m_Finished || m_Stream == nullptr || m_Stream->GetError() == nullptr)
        return;
    m_Session->Cancel(m_Transfer);
    m_Finished = true;
}

void iPhoneWWW::DidFail(const std::string& error)
{
    if (error == kWebBodyOutOfMemory || error == kWebBodyOverBudget)
    {
        m_Error = error == kWebBodyOutOfMemory ? kOutOfMemory : kOverBudget;
        ErrorString(m_Error.c_str());
        // What the body held goes back to the budget, freed on the session's
        // worker: an empty one reads as zeros.
        LetGoOfWebBody(std::move(m_Body));
        m_Body = std::make_shared<WebBody>();
        m_Size = 0;
    }
    else
    {
        m_Error = error;
    }
    m_Finished = true;
}

void iPhoneWWW::UpdateETA()
{
    if (m_EstimatedSize == 0)
    {
        m_ETA = 0.0;
        return;
    }
    double left = m_EstimatedSize > m_Size ? static_cast<double>(m_EstimatedSize - m_Size) : 0.0;
    double elapsed = std::max(0.1, s_Clock() - m_StartTime);
    m_ETA = left / (m_Size / elapsed);
}

void iPhoneWWW::EndWithError(const char* error)
{
    m_Session->Cancel(m_Transfer);
    m_Error = error;
    m_Finished = true;
}

} // namespace

void PumpWebRequests()
{
    PumpWebSession();
}

void SetWWWClock(WWWClock* clock)
{
    s_Clock = clock != nullptr ? clock : &GetTimeSinceStartup;
}


WWW* WWW::Create(const char* url, const char* postData, int postLength, const WWWHeaders& headers, int, bool cached,
                 int version)
{
    return new iPhoneWWW(url, postData, postLength, headers, cached, version);
}
