// Work objects that parts on several threads take and give back, so that no more are made than parts run at once.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kz::util {

// make() builds a new object when none is free; an object given back must be in the state make() gives.
template <class T, class Make>
class ReusePool {
public:
    explicit ReusePool(Make make) : make_(std::move(make)) {}
    std::unique_ptr<T> take() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!free_.empty()) {
                std::unique_ptr<T> t = std::move(free_.back());
                free_.pop_back();
                return t;
            }
        }
        return make_();
    }
    void give(std::unique_ptr<T> t) {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(t));
    }

private:
    Make make_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> free_;
};

}  // namespace kz::util
