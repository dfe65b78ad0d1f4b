#pragma once

// Stores a property's new value and says whether it differed, so a writer reports only real changes.
template <typename T>
bool StoreIfChanged(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
