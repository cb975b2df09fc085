// Weak handles to scene objects and components. A handle tests empty from the moment its
// target is destroyed, although the target's memory lives on until the end of the frame.
#pragma once

#include <cassert>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

namespace eng {

struct HandleBlock {
    bool alive = true;
};

// Base of everything a Ref can point at.
class Handled {
public:
    Handled() : handle_(std::make_shared<HandleBlock>()) {}
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;
    virtual ~Handled() { handle_->alive = false; }

    const std::shared_ptr<HandleBlock>& HandleBlockPtr() const { return handle_; }
    bool IsAlive() const { return handle_->alive; }

protected:
    void MarkDead() { handle_->alive = false; }

private:
    std::shared_ptr<HandleBlock> handle_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {  // NOLINT: implicit on purpose, like a pointer
        if (p) {
            block_ = static_cast<const Handled*>(p)->HandleBlockPtr();
            ptr_ = p;
        }
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : block_(other.Block()), ptr_(other.RawUnchecked()) {}

    T* get() const { return (block_ && block_->alive) ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* p = get();
        assert(p && "dereferencing an empty Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }

    // Identity comparison: the same target, alive or not.
    template <class U>
    bool operator==(const Ref<U>& o) const { return block_ == o.Block(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return p ? block_ == static_cast<const Handled*>(p)->HandleBlockPtr() : get() == nullptr; }

    void Reset() { block_.reset(); ptr_ = nullptr; }

    const std::shared_ptr<HandleBlock>& Block() const { return block_; }
    T* RawUnchecked() const { return ptr_; }

private:
    std::shared_ptr<HandleBlock> block_;
    T* ptr_ = nullptr;
};

// Checked down-cast of a handle.
template <class To, class From>
Ref<To> RefCast(const Ref<From>& r) {
    return Ref<To>(dynamic_cast<To*>(r.get()));
}

}  // namespace eng

template <class T>
struct std::hash<eng::Ref<T>> {
    size_t operator()(const eng::Ref<T>& r) const noexcept {
        return std::hash<const void*>()(r.Block().get());
    }
};
