/*
 * Lets a test drive sync in two ways, through the container's providers or through a SyncService
 * built by hand, over the same store, client and task keys, so that what one way writes the other
 * finds. The container and the network transport share one set of fake timers, so delays and
 * request time-outs pass only when a test moves the clock.
 */
#pragma once

#include "cloud/api.h"
#include "cloud/sync.h"
#include "cloud/sync_notifier.h"
#include "cloud/task_key.h"

#include "api_server/test_api_server.h"
#include "data/db_test_support.h"
#include "platform/fake_clock.h"
#include "platform/fake_timers.h"
#include "platform/wait_task.h"
#include "state/store_fixture.h"

#include <memory>
#include <string>

// A store, a client signed into the test server's account "ada@example.com", a
// task key store in memory and a container bound to them, on fake timers.
class SyncFixture : public StoreFixture {
protected:
    std::vector<quill::platform::Override> baseOverrides() override {
        auto out = StoreFixture::baseOverrides();
        out.push_back(quill::cloud::apiProvider.overrideWithValue(api));
        out.push_back(quill::cloud::taskKeyStoreProvider.overrideWithValue(
            std::static_pointer_cast<quill::cloud::TaskKeyStore>(keys)));
        out.push_back(quill::cloud::initialAccountProvider.overrideWith(
            [this](quill::platform::Ref&) -> std::optional<quill::cloud::Account> {
                // Read when the provider is built, not when the overrides are listed, so a test
                // has to clear the flag before its first use of the container.
                if (!signedIn) return std::nullopt;
                return quill::cloud::Account{.id = account};
            }));
        return out;
    }
    quill::platform::TimerService* containerTimers() override { return &timers; }

    // Signs `client` into the account of `email` through an e-mail link.
    std::string signIn(const quill::cloud::ApiClientPtr& client,
                       const std::string& email = "ada@example.com") {
        const std::string token = server.model().issueEmailToken(email);
        quill::platform::waitTask(
            client->signIn("/auth/email/verify", quill::Json{{"token", token}}));
        return server.model().account(email).id;
    }

    quill::cloud::ApiClientPtr newClient() {
        // The token store is the client's own, so signing one client in or out leaves the tokens
        // of another alone.
        return std::make_shared<quill::cloud::ApiClient>(
            server.base(), std::make_shared<quill::cloud::MemoryTokenStore>(),
            std::make_shared<quill::cloud::NetworkTransport>(timers));
    }

    // One sync of this fixture's store.
    quill::cloud::SyncResult sync() { return syncOf(db, api); }
    quill::cloud::SyncResult syncOf(std::shared_ptr<quill::data::AppDatabase> store,
                                    quill::cloud::ApiClientPtr client) {
        // The service is a local, so its task is waited out before returning. The lambda reads
        // `now` at every call, which lets a test change the time between syncs.
        quill::cloud::SyncService service(std::move(store), std::move(client), keys,
                                          [this] { return now; });
        return wait(service.sync());
    }

    // The bodies of every POST /sync so far.
    std::vector<quill::Json> syncBodies() const {
        std::vector<quill::Json> out;
        for (const auto& request : server.requestsTo("POST", "/sync"))
            out.push_back(request.json());
        return out;
    }

    quill::platform::FakeClock fakeClock{1000};
    quill::platform::FakeTimers timers{fakeClock};
    quill::apitest::TestApiServer server;
    // Declaration order matters from here up and down: this initializer needs `server` and
    // `timers`, and `account` below signs in through `api`.
    quill::cloud::ApiClientPtr api = newClient();
    std::shared_ptr<quill::cloud::MemoryTaskKeyStore> keys =
        std::make_shared<quill::cloud::MemoryTaskKeyStore>();
    std::string account = signIn(api);
    bool signedIn = true;
};
