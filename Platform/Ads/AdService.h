#pragma once
// The local stand-in for the ad network's client: its offer screen, in
// portrait or landscape, without the status bar. Per the settings the offer
// loads at once, fails to load (logged; the client reports nothing back) or
// is slow (it shows once the main run loop's clock has passed the delay).
// The screen is a logged modal screen; its "done" takes it down. One offer
// at a time. Main thread.

#include <memory>
#include <string>

class ModalWrapper;

enum class AdMode
{
    kLoads,
    kFails,
    kSlow,
};

enum class AdOrientation
{
    kPortrait,
    kLandscape,
};

struct AdSettings
{
    AdMode mode = AdMode::kLoads;
    double slowDelay = 2.0; // seconds of the main run loop's clock
};

class AdService
{
public:
    explicit AdService(const AdSettings& settings);
    ~AdService();
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    // Connects with the two keys; false (logged, the keys never) when one is
    // empty. Offers show only once connected.
    bool Connect(const std::string& integrationKey, const std::string& secretKey);
    void ShowOfferScreen(AdOrientation orientation);
    bool IsOfferScreenUp() const { return m_Wrapper != nullptr; }

    // Test control.
    void SetMode(AdMode mode) { m_Settings.mode = mode; }

private:
    void Present(AdOrientation orientation);
    void Dismiss();

    AdSettings m_Settings;
    std::unique_ptr<ModalWrapper> m_Wrapper;
    bool m_Loading = false;
    bool m_Connected = false;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

const char* AdOrientationName(AdOrientation orientation);
