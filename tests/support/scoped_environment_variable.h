// Sets or clears one environment variable for the life of the object, then puts back
// whatever was there before.
#pragma once
#include <cstdlib>
#include <optional>
#include <utility>
#include <string>

namespace km::test {

class ScopedEnvironmentVariable {
public:
    /// value nullptr clears the variable.
    ScopedEnvironmentVariable(std::string name, const char* value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) saved_ = old;
        Set(value);
    }
    ~ScopedEnvironmentVariable() { Set(saved_ ? saved_->c_str() : nullptr); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    void Set(const char* value) {
        if (value) setenv(name_.c_str(), value, 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace km::test
