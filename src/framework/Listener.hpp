// Listeners: callbacks identified by (receiver, handler), and ordered lists of them.
//
//   Listener(this, &GameCtl::Event_SelBlock)     // a Listener<int>: the handler takes an int
//   Listener(this, &GuideMgr::Event_StartStage)  // a Listener<>: no argument
//
// Two listeners made separately from the same receiver and the same member function
// compare equal, so a removal may build a new listener and pass that. A free function
// is identified by its address; any other callable by an explicit identity key together
// with the callable's type:
//
//   Listener<>(this, [this] { Step(); })
//
// When the receiver is a scene object (engine::Object), the listener holds a weak handle
// to it: once the object has been destroyed the listener reads as gone and calling it
// does nothing. Copying a listener never allocates.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Object.hpp"

namespace net::quillfen {

namespace detail {
// The class a member function pointer belongs to.
template <class M>
struct MemberClass;
template <class Ret, class C, class... A>
struct MemberClass<Ret (C::*)(A...)> {
  using type = C;
};
template <class Ret, class C, class... A>
struct MemberClass<Ret (C::*)(A...) const> {
  using type = const C;
};
template <class Ret, class C, class... A>
struct MemberClass<Ret (C::*)(A...) noexcept> {
  using type = C;
};
template <class Ret, class C, class... A>
struct MemberClass<Ret (C::*)(A...) const noexcept> {
  using type = const C;
};

// A member function pointer callable on an R with Args (a failed substitution is false).
// clang-format off
template <class R, class M, class... Args>
concept MemberHandler = std::is_member_function_pointer_v<M> &&
                        std::is_convertible_v<R*, typename MemberClass<M>::type*> &&
                        std::is_invocable_v<M, typename MemberClass<M>::type*, Args...>;
// clang-format on

template <class F, class... Args>
concept CallableHandler = !std::is_member_function_pointer_v<std::decay_t<F>> &&
                          std::is_invocable_v<std::decay_t<F>&, Args...>;
}  // namespace detail

template <class... Args>
class Listener {
  static_assert((std::is_same_v<Args, std::decay_t<Args>> && ...),
                "listener arguments are plain values (Listener<int>, not Listener<const int&>)");

 public:
  // A member function of `receiver` (a handler of a base class of R is fine).
  template <class R, class M>
  requires detail::MemberHandler<R, M, Args...> Listener(R* receiver, M handler) {
    using C = typename detail::MemberClass<M>::type;
    static_assert(sizeof(M) <= kHandlerBytes, "member function pointer larger than expected");
    C* target = receiver;
    receiver_ = static_cast<const void*>(target);
    std::memcpy(handler_, &handler, sizeof(M));
    invoke_ = &InvokeMember<C, M>;
    if constexpr (std::is_base_of_v<engine::Object, std::remove_cv_t<R>>) Watch(receiver);
  }

  // A free function, identified by its address.
  Listener(void (*function)(Args...)) {
    static_assert(sizeof(function) <= kHandlerBytes);
    std::memcpy(handler_, &function, sizeof(function));
    invoke_ = &InvokeFree;
  }

  // Any callable, identified by `identity` together with the callable's type: two
  // listeners from the same key and the same lambda expression compare equal.
  template <class F>
  requires detail::CallableHandler<F, Args...> Listener(const void* identity, F&& callable)
      : receiver_(identity),
        invoke_(&InvokeCallable<std::decay_t<F>>),
        callable_(std::make_shared<std::decay_t<F>>(std::forward<F>(callable))) {}

  // Calls the handler; does nothing once a watched receiver has been destroyed.
  void operator()(Args... args) const {
    if (!watched_) {
      invoke_(*this, args...);
      return;
    }
    auto alive = life_.lock();  // keeps the receiver alive for the duration of the call
    if (alive && !alive->IsDestroyed()) invoke_(*this, args...);
  }

  // False once a scene-object receiver has been destroyed.
  bool IsAlive() const {
    if (!watched_) return true;
    auto alive = life_.lock();
    return alive && !alive->IsDestroyed();
  }
  // The receiver (or the identity key of a callable); null for free functions.
  const void* Receiver() const { return receiver_; }

  friend bool operator==(const Listener& a, const Listener& b) {
    return a.receiver_ == b.receiver_ && a.invoke_ == b.invoke_ &&
           std::memcmp(a.handler_, b.handler_, kHandlerBytes) == 0;
  }

 private:
  // Member function pointers are two words on the ABIs the game targets.
  static constexpr std::size_t kHandlerBytes = 2 * sizeof(void*);
  using Invoker = void (*)(const Listener&, Args...);

  template <class C, class M>
  static void InvokeMember(const Listener& self, Args... args) {
    M handler;
    std::memcpy(&handler, self.handler_, sizeof(M));
    C* target = static_cast<C*>(const_cast<void*>(self.receiver_));
    std::invoke(handler, target, args...);
  }
  static void InvokeFree(const Listener& self, Args... args) {
    void (*function)(Args...);
    std::memcpy(&function, self.handler_, sizeof(function));
    function(args...);
  }
  template <class F>
  static void InvokeCallable(const Listener& self, Args... args) {
    std::invoke(*static_cast<F*>(self.callable_.get()), args...);
  }

  void Watch(const engine::Object* object) {
    auto weak = object->weak_from_this();
    // An object that no shared owner holds (not in a scene) cannot be watched.
    if (weak.expired()) return;
    life_ = std::move(weak);
    watched_ = true;
  }

  // Identity: receiver_, handler_ and invoke_.
  const void* receiver_ = nullptr;
  alignas(void*) unsigned char handler_[kHandlerBytes] = {};
  Invoker invoke_ = nullptr;
  // Not part of the identity.
  std::weak_ptr<const engine::Object> life_;
  bool watched_ = false;
  std::shared_ptr<void> callable_;
};

// The argument types come from the handler: Listener(this, &X::OnSel) with
// void OnSel(int) is a Listener<int>.
template <class R, class Ret, class C, class... A>
Listener(R*, Ret (C::*)(A...)) -> Listener<std::decay_t<A>...>;
template <class R, class Ret, class C, class... A>
Listener(R*, Ret (C::*)(A...) const) -> Listener<std::decay_t<A>...>;
template <class R, class Ret, class C, class... A>
Listener(R*, Ret (C::*)(A...) noexcept) -> Listener<std::decay_t<A>...>;
template <class R, class Ret, class C, class... A>
Listener(R*, Ret (C::*)(A...) const noexcept) -> Listener<std::decay_t<A>...>;
template <class... A>
Listener(void (*)(A...)) -> Listener<A...>;

// An ordered list of listeners with the rules every callback list of the framework
// follows: duplicates are allowed and called once per addition; a removal takes out the
// most recently added equal listener; a run calls a snapshot of the list, so listeners
// added or removed during a run take effect from the next run; a listener that throws
// stops the run and the failure travels to the caller.
//
// Runs reuse their snapshot buffers (one per level of nesting, for a listener that
// runs the same list again), so a run allocates nothing once the buffers have grown.
template <class... Args>
class ListenerList {
 public:
  using value_type = Listener<Args...>;

  ListenerList() = default;
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  void Add(const value_type& listener) { items_.push_back(listener); }
  // Removes the most recently added equal listener; false when there is none.
  bool Remove(const value_type& listener) {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      if (*it == listener) {
        items_.erase(std::next(it).base());
        return true;
      }
    }
    return false;
  }
  void Clear() { items_.clear(); }

  // Calls every listener of the list as it is now, in order of addition.
  void Invoke(Args... args) {
    if (items_.empty()) return;
    if (depth_ == snapshots_.size())
      snapshots_.push_back(std::make_unique<std::vector<value_type>>());
    std::vector<value_type>& snapshot = *snapshots_[depth_];
    snapshot.assign(items_.begin(), items_.end());
    ++depth_;
    struct Release {
      ListenerList& list;
      std::vector<value_type>& snapshot;
      ~Release() {
        snapshot.clear();  // keeps the capacity, lets go of the receivers
        --list.depth_;
      }
    } release{*this, snapshot};
    for (const value_type& listener : snapshot) listener(args...);
  }

  bool Empty() const { return items_.empty(); }
  std::size_t Size() const { return items_.size(); }
  // How many registrations equal `listener`.
  std::size_t Count(const value_type& listener) const {
    std::size_t n = 0;
    for (const auto& l : items_)
      if (l == listener) ++n;
    return n;
  }
  const std::vector<value_type>& Items() const { return items_; }

 private:
  std::vector<value_type> items_;
  std::vector<std::unique_ptr<std::vector<value_type>>> snapshots_;
  std::size_t depth_ = 0;
};

}  // namespace net::quillfen
