#pragma once

// Holds an object's update bracket (BeginUpdate to EndUpdate) open for a scope, balanced on every way out.
// End closes it early, for a caller that wants the change notice before the scope ends.
template <typename T>
class TKyvUpdateScope {
public:
    explicit TKyvUpdateScope(T& target) : target_(target) { target_.BeginUpdate(); }
    ~TKyvUpdateScope() { End(); }
    TKyvUpdateScope(const TKyvUpdateScope&) = delete;
    TKyvUpdateScope& operator=(const TKyvUpdateScope&) = delete;

    void End()
    {
        if (ended_)
            return;
        ended_ = true;
        target_.EndUpdate();
    }

private:
    T& target_;
    bool ended_ = false;
};
