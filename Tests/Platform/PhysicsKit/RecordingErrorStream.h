#pragma once
// An error stream for kit tests: it keeps every report as "code message".

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <string>
#include <vector>

class RecordingErrorStream final : public physkit::ErrorStream
{
public:
    void ReportError(int code, const char* message, const char*, int) override
    {
        errors.push_back(std::to_string(code) + " " + message);
    }
    int ReportAssertViolation(const char* message, const char*, int) override
    {
        errors.push_back(message);
        return 0;
    }
    void Print(const char*) override {}

    // How many reports hold the text.
    size_t Count(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& error : errors)
            count += error.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    std::vector<std::string> errors;
};
