#include "model/job_status.h"

#include "testing/fake_services.h"
#include "testing/model_internals.h"
#include "testing/user_folders.h"

#include <gtest/gtest.h>

namespace tapegrove {
namespace {

using testkit::FakeModel;

class JobStatusTest : public ::testing::Test {
protected:
    testkit::UserFolders folders;
    FakeModel model;
    JobStatus& job = testkit::internals(*model).jobStatus();
};

TEST_F(JobStatusTest, EachAppendedLineSignalsOnceAndKeepsWhatCameBefore)
{
    int changes = 0;
    QObject::connect(model.model.get(), &TapegroveModel::logChanged, [&] { ++changes; });
    job.appendLog(QStringLiteral("um"));
    job.appendLog(QStringLiteral("dois\ntrês"));
    job.appendLog(QString());
    EXPECT_EQ(model->log(), QStringLiteral("um\ndois\ntrês\n\n"));
    EXPECT_EQ(changes, 3);

    EXPECT_EQ(model->logResets(), 0u) << "appends only extend the log";

    job.clearLog();
    job.clearLog();
    EXPECT_EQ(model->log(), QString());
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(model->logResets(), 1u) << "one real emptying";
    job.appendLog(QStringLiteral("três"));
    model->clearAll();
    EXPECT_EQ(model->logResets(), 2u) << "clearing the list empties the log too";
}

TEST_F(JobStatusTest, FieldsSignalOnlyOnRealChange)
{
    int busy = 0;
    int progress = 0;
    int status = 0;
    int lastExport = 0;
    QObject::connect(model.model.get(), &TapegroveModel::busyChanged, [&] { ++busy; });
    QObject::connect(model.model.get(), &TapegroveModel::progressChanged, [&] { ++progress; });
    QObject::connect(model.model.get(), &TapegroveModel::statusChanged, [&] { ++status; });
    QObject::connect(model.model.get(), &TapegroveModel::lastExportChanged, [&] { ++lastExport; });
    for (int i = 0; i < 2; ++i) {
        job.setBusy(true);
        job.setProgress(0.5);
        job.setStatus(QStringLiteral("Exportando…"));
        job.setLastExport(QStringLiteral("/tmp/x"));
    }
    EXPECT_EQ(std::tuple(busy, progress, status, lastExport), std::tuple(1, 1, 1, 1));
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(model->progress(), 0.5);
    EXPECT_EQ(model->status(), QStringLiteral("Exportando…"));
    EXPECT_EQ(model->lastExport(), QStringLiteral("/tmp/x"));
}

TEST_F(JobStatusTest, ARunGetsItsOwnCancellationFlag)
{
    const std::shared_ptr<CancellationFlag> first = model->cancellation();
    first->cancel();
    job.setCancellation(std::make_shared<CancellationFlag>());
    EXPECT_TRUE(first->cancelled());
    EXPECT_FALSE(model->cancellation()->cancelled());
}

} // namespace
} // namespace tapegrove
