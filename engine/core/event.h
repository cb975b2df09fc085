// Multicast callbacks. A raise calls every entry of the list as it stood when the raise
// began; receivers are held weakly and skipped once destroyed.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/log.h"

namespace eng {

namespace detail {
// Identity of a member function pointer with its type erased, so entries for different receiver
// classes can be compared. The type separates classes and signatures; the bytes separate methods
// that share both.
struct MethodKey {
    std::type_index type = typeid(void);
    std::array<unsigned char, 16> bytes{};

    template <class M>
    static MethodKey Of(M method) {
        // The copy below writes sizeof(M) bytes into a 16-byte array, so a larger pointer must
        // fail to compile. A smaller one leaves the tail zeroed, which keeps the byte comparison
        // in operator== well defined.
        static_assert(sizeof(M) <= 16, "member function pointer too large");
        MethodKey k;
        k.type = typeid(M);
        std::memcpy(k.bytes.data(), &method, sizeof(M));
        return k;
    }
    bool operator==(const MethodKey& o) const { return type == o.type && bytes == o.bytes; }
};
}  // namespace detail

// Handlers may subscribe, unsubscribe or raise again from inside a raise, because changes go
// through Mutable(), which leaves a list in use untouched. Subscribing the same method twice gives
// two entries and two calls per raise.
template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;
    using Token = uint64_t;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // A component (or anything handled by Ref) as receiver.
    template <class R>
        requires std::is_base_of_v<Handled, R>
    void Subscribe(R* receiver, void (R::*method)(Args...)) {
        if (!receiver) return;
        Ref<R> ref(receiver);
        auto e = std::make_shared<Entry>();
        e->receiver = receiver;
        e->method = detail::MethodKey::Of(method);
        e->alive = [ref] { return static_cast<bool>(ref); };
        e->call = [ref, method](Args... a) {
            if (R* r = ref.get()) (r->*method)(a...);
        };
        Append(std::move(e));
    }

    // A plain game object held by shared_ptr as receiver (held weakly).
    template <class R>
    void Subscribe(const std::shared_ptr<R>& receiver, void (R::*method)(Args...)) {
        if (!receiver) return;
        std::weak_ptr<R> weak = receiver;
        auto e = std::make_shared<Entry>();
        e->receiver = receiver.get();
        e->method = detail::MethodKey::Of(method);
        e->alive = [weak] { return !weak.expired(); };
        e->call = [weak, method](Args... a) {
            // The locked pointer keeps the receiver alive until its method returns, even if the
            // last outside owner lets go during the call.
            if (auto r = weak.lock()) (r.get()->*method)(a...);
        };
        Append(std::move(e));
    }

    // Removes the most recent entry with the same receiver and method.
    template <class R>
    void Unsubscribe(R* receiver, void (R::*method)(Args...)) {
        RemoveLast(receiver, detail::MethodKey::Of(method));
    }
    template <class R>
    void Unsubscribe(const std::shared_ptr<R>& receiver, void (R::*method)(Args...)) {
        RemoveLast(receiver.get(), detail::MethodKey::Of(method));
    }

    // A function as receiver; with an owner it is skipped once the owner is destroyed.
    Token SubscribeFn(Fn fn) { return SubscribeFnChecked(std::move(fn), nullptr); }
    template <class O>
    Token SubscribeFn(Fn fn, const Ref<O>& owner) {
        // An owner Ref without a block gives an entry that counts as always alive, staying until
        // it is unsubscribed by token or cleared.
        if (!owner.Block()) return SubscribeFnChecked(std::move(fn), nullptr);
        auto block = owner.Block();
        return SubscribeFnChecked(std::move(fn), [block] { return block->alive; });
    }
    void Unsubscribe(Token token) {
        if (!entries_) return;
        auto& list = *entries_;
        for (size_t i = list.size(); i-- > 0;) {
            // Method entries all carry token 0, so without the zero test a default token would
            // remove one of them.
            if (list[i]->token == token && token != 0) {
                // The first Mutable() may replace the list with a copy; the second then returns
                // that same copy. Order is preserved, so index i still fits.
                Mutable().erase(Mutable().begin() + std::ptrdiff_t(i));
                return;
            }
        }
    }

    void Raise(Args... args) {
        if (!entries_ || entries_->empty()) return;
        // With entries A and B, if A removes B and adds C, this raise still calls A and B; the
        // next one calls A and C.
        std::shared_ptr<const List> snapshot = entries_;
        bool anyDead = false;
        for (const auto& e : *snapshot) {
            // Tested just before each call, so a receiver destroyed by an earlier handler of this
            // raise is skipped.
            if (e->alive && !e->alive()) {
                anyDead = true;
                continue;
            }
            // Caught per entry, so one throwing handler does not keep the later ones from running.
            try {
                e->call(args...);
            } catch (const std::exception& ex) {
                Log::Error("event handler threw: ", ex.what());
            } catch (...) {
                Log::Error("event handler threw an unknown exception");
            }
        }
        if (anyDead) Prune();
    }

    // Live entries (a destroyed receiver no longer counts).
    int Count() const {
        if (!entries_) return 0;
        int n = 0;
        for (const auto& e : *entries_)
            if (!e->alive || e->alive()) ++n;
        return n;
    }
    // A raise in progress still finishes its snapshot. Token numbering continues, so tokens from
    // before the clear never match later entries.
    void Clear() { entries_.reset(); }

private:
    // Shared by pointer between list copies, so copying a list does not copy the callables.
    // Entries are not changed once appended.
    struct Entry {
        // Used only for comparison, never dereferenced; null for function entries.
        const void* receiver = nullptr;
        detail::MethodKey method;
        Token token = 0;
        std::function<bool()> alive;  // empty: always alive
        Fn call;
    };
    using List = std::vector<std::shared_ptr<Entry>>;

    // Copy on write: a raise in progress keeps its snapshot.
    List& Mutable() {
        if (!entries_) entries_ = std::make_shared<List>();
        else if (entries_.use_count() > 1) entries_ = std::make_shared<List>(*entries_);
        return *entries_;
    }
    void Append(std::shared_ptr<Entry> e) { Mutable().push_back(std::move(e)); }
    Token SubscribeFnChecked(Fn fn, std::function<bool()> alive) {
        auto e = std::make_shared<Entry>();
        e->token = ++nextToken_;
        e->alive = std::move(alive);
        e->call = std::move(fn);
        Token t = e->token;
        Append(std::move(e));
        return t;
    }
    void RemoveLast(const void* receiver, const detail::MethodKey& key) {
        if (!entries_ || !receiver) return;
        const auto& list = *entries_;
        for (size_t i = list.size(); i-- > 0;) {
            const Entry& e = *list[i];
            if (e.token == 0 && e.receiver == receiver && e.method == key) {
                Mutable().erase(Mutable().begin() + std::ptrdiff_t(i));
                return;
            }
        }
    }
    void Prune() {
        auto& list = Mutable();
        std::erase_if(list, [](const std::shared_ptr<Entry>& e) { return e->alive && !e->alive(); });
    }

    std::shared_ptr<List> entries_;
    Token nextToken_ = 0;
};

// Routes subscriptions to an event of another object, looked up at each call.
template <class... Args>
class EventForward {
public:
    using Resolver = std::function<Event<Args...>*()>;
    EventForward() = default;
    explicit EventForward(Resolver r) : resolve_(std::move(r)) {}
    // Existing subscriptions stay on the event they were made on.
    void SetResolver(Resolver r) { resolve_ = std::move(r); }

    template <class R, class M>
    void Subscribe(R&& receiver, M method) {
        // With no target the subscription is dropped, not kept for later.
        if (auto* e = Target()) e->Subscribe(std::forward<R>(receiver), method);
    }
    template <class R, class M>
    void Unsubscribe(R&& receiver, M method) {
        if (auto* e = Target()) e->Unsubscribe(std::forward<R>(receiver), method);
    }

private:
    // Calling an empty std::function would throw, hence the test.
    Event<Args...>* Target() const { return resolve_ ? resolve_() : nullptr; }
    Resolver resolve_;
};

}  // namespace eng
