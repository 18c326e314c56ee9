// A small stack of shared objects guarded by a readers-writer lock: the most recently pushed
// object comes out first. Any thread; the lock is never held while an object is used.
// Nothing throws but allocation.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace tav {

template <class T>
class mutex_pool
{
public:
    using pointer = std::shared_ptr<T>;

    mutex_pool() = default;
    virtual ~mutex_pool() = default;
    mutex_pool(const mutex_pool&) = delete;
    mutex_pool& operator=(const mutex_pool&) = delete;

    // Releases every object.
    virtual void clear()
    {
        std::unique_lock hold(lock_);
        items_.clear();
    }
    virtual bool empty() const
    {
        std::shared_lock hold(lock_);
        return items_.empty();
    }
    virtual std::size_t size() const
    {
        std::shared_lock hold(lock_);
        return items_.size();
    }
    virtual bool invalid() const { return !valid(); }
    virtual bool valid() const { return true; }

    // The newest object, left in the pool; empty when there is none.
    virtual pointer back()
    {
        std::unique_lock hold(lock_);
        return items_.empty() ? pointer() : items_.back();
    }
    // Takes the newest object out; empty when there is none.
    virtual pointer pop()
    {
        std::unique_lock hold(lock_);
        if (items_.empty())
            return {};
        auto item = std::move(items_.back());
        items_.pop_back();
        return item;
    }
    virtual void push(pointer&& item)
    {
        std::unique_lock hold(lock_);
        items_.push_back(std::move(item));
    }
    virtual void push(const pointer& item)
    {
        std::unique_lock hold(lock_);
        items_.push_back(item);
    }

protected:
    // For derived pools that weed out objects while they hold the lock.
    std::vector<pointer>& items() { return items_; }
    std::shared_mutex& lock() const { return lock_; }

private:
    std::vector<pointer> items_;
    mutable std::shared_mutex lock_;
};

} // namespace tav
