#pragma once
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <boost/noncopyable.hpp>

// What transition routines keep from one run to the next, so that a run allocates nothing once its size
// has been seen: scratch pictures, cell orders, masks. It holds one object of each kind, made on first use
// and destroyed with the scratch. An FX image owns one for all its runs and a run without an image owns its
// own, so two images never see each other's scratch, whether one runs inside the other or beside it.
class TFXScratch : boost::noncopyable {
public:
    // The object of kind T, value-initialised on first use.
    template <class T>
    T& Get()
    {
        const std::type_index kind(typeid(T));
        for (const auto& slot : slots_)
            if (slot->Kind == kind)
                return static_cast<TSlot<T>&>(*slot).Value;
        slots_.push_back(std::make_unique<TSlot<T>>());
        return static_cast<TSlot<T>&>(*slots_.back()).Value;
    }

private:
    struct TSlotBase {
        explicit TSlotBase(std::type_index kind) : Kind(kind) {}
        virtual ~TSlotBase() = default;
        std::type_index Kind;
    };
    template <class T>
    struct TSlot : TSlotBase {
        TSlot() : TSlotBase(typeid(T)) {}
        T Value{};
    };

    std::vector<std::unique_ptr<TSlotBase>> slots_;
};
