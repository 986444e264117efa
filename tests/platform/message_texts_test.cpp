// The message service's entries with two texts, and how the auxiliary object keeps them.
#include <gtest/gtest.h>

#include "com/com_ptr.h"
#include "host/messages.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// Three messages go in through the service, two of them with an auxiliary object, and are then
// read back from that object and from the platform's recording. The object keeps the two entries
// added with it, in the order they were added, while the recording holds all three. The recording
// is cleared first so that the final count starts from zero, and again at the end.
TEST(MessageService, EntriesWithTwoTexts) {
  platform::ClearRecordedMessages();
  ComPtr<IMessageService> service;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_MessageService, service.put()), S_OK);
  ComPtr<IAuxObject> aux;
  ASSERT_EQ(platform::CreateAuxObject(aux.put()), S_OK);
  EXPECT_EQ(service->AddMessageWithTexts(50, 1391, qm::BString(u"mercator").get(), qm::BString(u"K").get(), aux.get()),
            S_OK);
  // An entry added with one text reads back with an empty second text, both from the object and
  // from the recording.
  EXPECT_EQ(service->AddMessage(100, 2073, qm::BString(u"nosuchvar").get(), aux.get()), S_OK);
  EXPECT_EQ(service->AddMessageWithTexts(50, 1392, qm::BString(u"alone").get(), nullptr, nullptr), S_OK);

  const struct {
    LONG code;
    std::u16string text, second_text;
  } expected[] = {{1391, u"mercator", u"K"}, {2073, u"nosuchvar", u""}};
  LONG count = 0;
  ASSERT_EQ(aux->get_EntryCount(&count), S_OK);
  // This has to stop the test on a mismatch, because the loop indexes the two-row table by the
  // object's count.
  ASSERT_EQ(count, 2);
  for (LONG i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    LONG code = 0;
    qm::BString text, second;
    ASSERT_EQ(aux->GetEntryTexts(i, &code, text.put(), second.put()), S_OK);
    EXPECT_EQ(code, expected[i].code);
    EXPECT_EQ(text.view(), expected[i].text);
    EXPECT_EQ(second.view(), expected[i].second_text);
    // The one-text view of the same entry.
    qm::BString first_only;
    ASSERT_EQ(aux->GetEntry(i, &code, first_only.put()), S_OK);
    EXPECT_EQ(first_only.view(), expected[i].text);
  }
  // Index 2 is one past the last entry. The preset 7 makes the expected 0 visible as something the
  // failing call wrote.
  LONG code = 7;
  qm::BString text, second;
  EXPECT_EQ(aux->GetEntryTexts(2, &code, text.put(), second.put()), E_INVALIDARG);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(second.get(), nullptr);
  EXPECT_EQ(aux->GetEntryTexts(0, &code, text.put(), nullptr), E_POINTER);

  const auto recorded = platform::RecordedMessages();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0].category, 50);
  EXPECT_EQ(recorded[0].second_text, u"K");
  EXPECT_EQ(recorded[1].second_text, u"");
  EXPECT_EQ(recorded[2].text, u"alone");
  platform::ClearRecordedMessages();
}

}  // namespace
