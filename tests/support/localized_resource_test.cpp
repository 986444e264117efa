// Runs with NIMBARA_LOCALIZED_RESOURCES naming a resource library, which the module loads
// when it is loaded itself.
#include <gtest/gtest.h>

#include "nimbara/testing.h"

TEST(LocalizedResources, CategoryTextsComeFromTheLocalizedModule) {
  EXPECT_TRUE(vexo::testing::UsesLocalizedResources());
  EXPECT_EQ(vexo::testing::LoadResourceString(622), u"NetCDF-Arbeitsbereich");
  EXPECT_EQ(vexo::testing::LoadResourceString(634), u"NetCDF-Rasterdatensatz");
  // A text the localized library lacks is not taken from elsewhere.
  EXPECT_EQ(vexo::testing::LoadResourceString(635), u"");
}
