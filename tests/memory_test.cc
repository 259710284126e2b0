#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory.h"

namespace {

// Views stay valid while more text is kept, through every new chunk, and a
// long text is kept without a copy of its own.
TEST(TextStore, ViewsOutliveLaterTexts) {
  Memory::TextStore store;
  std::vector<std::string> texts;
  std::vector<std::string_view> views;
  for (int i = 0; i < 20000; ++i) {
    texts.push_back(std::string(static_cast<size_t>(i % 300), static_cast<char>('a' + i % 26)) +
                    std::to_string(i));
    std::string copy = texts.back();
    views.push_back(store.keep(copy));
    EXPECT_EQ(texts.back(), copy);  // a short text is copied and left alone
  }
  std::string long_text(200000, 'x');
  long_text += "end";
  const char* bytes = long_text.data();
  const std::string_view whole = store.keep(long_text);
  EXPECT_EQ(bytes, whole.data());  // taken as it stands
  EXPECT_TRUE(long_text.empty());
  EXPECT_EQ(200003u, whole.size());
  views.push_back(store.keep(std::string_view("after")));
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(texts[i], views[i]) << i;
  EXPECT_EQ("after", views.back());
  EXPECT_EQ('x', whole.front());
  EXPECT_EQ("end", whole.substr(whole.size() - 3));
  store.clear();
  EXPECT_EQ("again", store.keep(std::string_view("again")));
}

// A text built from pieces stays in one piece when a chunk fills up under it,
// and the texts kept before it stay as they were.
TEST(TextStore, BuiltTextsMoveWholeToANewChunk) {
  Memory::TextStore store;
  std::vector<std::string> texts;
  std::vector<std::string_view> views;
  for (int i = 0; i < 3000; ++i) {
    std::string expected;
    if (i % 2 == 0) {
      store.open();
      for (int piece = 0; piece < i % 40; ++piece) {
        const std::string text(static_cast<size_t>(piece * 7 % 500), static_cast<char>('a' + piece % 26));
        store.append(text);
        expected += text;
      }
      views.push_back(store.close());
    } else {
      expected = std::to_string(i);
      views.push_back(store.keep(std::string_view(expected)));
    }
    texts.push_back(expected);
  }
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(texts[i], views[i]) << i;
  store.open();
  EXPECT_TRUE(store.close().empty());
}

}  // namespace
