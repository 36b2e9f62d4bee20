#pragma once

// Runs a piece of test code on a thread of a chosen, small stack, so that a
// walk that takes a machine frame per level of its input overflows in the
// test instead of passing on the main thread's large stack.

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace ZemyxTest
{

inline void runOnStackOf(std::size_t bytes, const std::function<void()>& work)
{
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&work)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace ZemyxTest
