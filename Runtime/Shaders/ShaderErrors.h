#pragma once
// ShaderErrors: the messages of one shader parse, from the scanner, the
// grammar, the conversion and the shader asset. Ordered by line, then by
// text; a second report of the same text at the same line is dropped.

#include <set>
#include <string>

struct ShaderError
{
    std::string message;
    int line;     // 0 or -1 where no line applies
    bool warning;

    bool operator<(const ShaderError& other) const
    {
        return line != other.line ? line < other.line : message < other.message;
    }
};

class ShaderErrors
{
public:
    typedef std::set<ShaderError>::const_iterator const_iterator;

    void Add(const std::string& message, int line, bool warning) { m_Errors.insert({message, line, warning}); }
    void Clear() { m_Errors.clear(); }
    // Warnings do not count.
    bool HasErrors() const;

    bool IsEmpty() const { return m_Errors.empty(); }
    size_t GetCount() const { return m_Errors.size(); }
    const_iterator begin() const { return m_Errors.begin(); }
    const_iterator end() const { return m_Errors.end(); }

private:
    std::set<ShaderError> m_Errors;
};
