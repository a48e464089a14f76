// Owning handles for GLib objects and errors.
#pragma once

#include <glib-object.h>

#include <functional>
#include <string>
#include <utility>

namespace lumara::gtk {

// Holds one reference to a GObject and drops it when it goes.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  explicit GObjectPtr(T* adopted) : ptr_(adopted) {}
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  GObjectPtr(GObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  ~GObjectPtr() { reset(); }

  // Takes a new reference to an object owned elsewhere.
  static GObjectPtr ref(T* borrowed) {
    return GObjectPtr(borrowed ? static_cast<T*>(g_object_ref(borrowed)) : nullptr);
  }

  T* get() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  void reset() {
    if (ptr_) g_object_unref(ptr_);
    ptr_ = nullptr;
  }

 private:
  T* ptr_ = nullptr;
};

// Gives back an id that GLib handed out (a bus name owned or watched, an object exported on a bus)
// when it goes, so that no callback reaches an object that is gone.
class GLibId {
 public:
  GLibId() = default;
  GLibId(guint id, std::function<void(guint)> release) : id_(id), release_(std::move(release)) {}
  GLibId(const GLibId&) = delete;
  GLibId& operator=(const GLibId&) = delete;
  GLibId(GLibId&& other) noexcept
      : id_(std::exchange(other.id_, 0)), release_(std::move(other.release_)) {}
  GLibId& operator=(GLibId&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
      release_ = std::move(other.release_);
    }
    return *this;
  }
  ~GLibId() { reset(); }

  guint get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void reset() {
    if (id_ != 0 && release_) release_(id_);
    id_ = 0;
  }

 private:
  guint id_ = 0;
  std::function<void(guint)> release_;
};

// Holds a GError filled by a GLib call.
class GErrorHolder {
 public:
  GErrorHolder() = default;
  GErrorHolder(const GErrorHolder&) = delete;
  GErrorHolder& operator=(const GErrorHolder&) = delete;
  ~GErrorHolder() {
    if (error_) g_error_free(error_);
  }
  GError** out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  std::string message(const char* fallback = "unknown error") const {
    return error_ && error_->message ? error_->message : fallback;
  }

 private:
  GError* error_ = nullptr;
};

}  // namespace lumara::gtk
