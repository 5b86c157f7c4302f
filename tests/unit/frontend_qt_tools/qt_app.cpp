/*
 * Registers a googletest environment during static initialization, which builds the one
 * QApplication that the widget tests reach through ToolTestApp().
 */
#include "unit/frontend_qt_tools/qt_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "frontend/qt/tools/tool_window.h"

namespace {
class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication keeps references to argc and argv, so both must outlive this function.
        static int argc = 1;
        static char name[] = "vl_test_frontend_qt_tools";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        // Widgets must be gone before the application object is.
        Tools_CloseAll();
        app.reset();
    }

  private:
    std::unique_ptr<QApplication> app;
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
} // namespace
