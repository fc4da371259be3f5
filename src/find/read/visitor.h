// A visitor as a plain function pointer and the record it works on: one
// indirect call for each item, nothing allocated, and no library type
// between the stages. A stage that hands items in turn (blocks, lines)
// takes one; its caller makes it of any callable with VisitorOf. The
// callable returns false once it has had enough, and the stage then hands
// no more; one that returns nothing takes every item.
#pragma once

#include <memory>
#include <type_traits>

namespace mirvel {

template <typename Item>
struct Visitor {
    void* context = nullptr;
    bool (*visit)(void* context, const Item& item) = nullptr;

    bool operator()(const Item& item) const { return visit(context, item); }
};

// A visitor of callable, which must outlive it: made for the call it is
// passed to.
template <typename Item, typename Callable>
Visitor<Item> VisitorOf(Callable&& callable)
{
    using Target = std::remove_reference_t<Callable>;
    return {const_cast<void*>(static_cast<const void*>(std::addressof(callable))),
        [](void* context, const Item& item) -> bool {
            Target& target = *static_cast<Target*>(context);
            if constexpr (std::is_void_v<decltype(target(item))>) {
                target(item);
                return true;
            } else {
                return target(item);
            }
        }};
}

} // namespace mirvel
