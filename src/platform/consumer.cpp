#include "platform/consumer.h"

namespace quill::platform {
namespace {

// The container-side state of a consumer: an eager element that rebuilds in every
// flush that marks it, and is disposed once its Consumer lets it go.
class ConsumerElement final : public detail::ElementBase {
public:
    ConsumerElement(ProviderContainer& container, Consumer::Build build)
        : ElementBase(container, ProviderOptions{.name = "consumer", .autoDispose = true}),
          m_build(std::move(build)) {
        setEager(true);
    }
    void stop() { m_build = nullptr; }

protected:
    void performBuild(Ref& ref) override {
        if (!m_build) return;
        // Keep the function alive even if it destroys its own Consumer.
        auto build = m_build;
        try {
            build(ref);
        } catch (...) {
            detail::reportUnhandled(*this, std::current_exception());
        }
    }

private:
    Consumer::Build m_build;
};

class ConsumerOwner final : public QObject {
public:
    ConsumerOwner(QObject* parent, ProviderContainer& container, Consumer::Build build)
        : QObject(parent), m_consumer(container, std::move(build)) {}

private:
    Consumer m_consumer;
};

}  // namespace

Consumer::Consumer(ProviderContainer& container, Build build) : m_alive(container.aliveToken()) {
    ProviderContainer::Batch batch(container);
    auto element = std::make_unique<ConsumerElement>(container, std::move(build));
    m_element = &container.adoptLoose(std::move(element));
    m_element->retain();
    m_element->ensureFresh();
}

Consumer::~Consumer() {
    if (m_alive.expired()) return;
    ProviderContainer::Batch batch(m_element->container());
    static_cast<ConsumerElement*>(m_element)->stop();
    m_element->release();
}

void Consumer::attach(ProviderContainer& container, QObject* owner, Build build) {
    Q_ASSERT(owner);
    new ConsumerOwner(owner, container, std::move(build));
}

void Consumer::rebuild() {
    if (m_alive.expired()) return;
    ProviderContainer::Batch batch(m_element->container());
    m_element->invalidate();
}

}  // namespace quill::platform
