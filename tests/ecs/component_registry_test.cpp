// The registry before the engine registers the table: Zolt::Entity alone as id 0, lookups by
// hash, and signatures of descriptor lists.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "ecs/ComponentRegistry.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "ecs/Tags.h"

namespace {

// Checks what the component registry holds right after a context is built, how it answers lookups,
// and how descriptor ids become signature bits. A new context registers only Zolt::Entity and
// creates one world; the remaining types need a later registration. The signature tests use local
// descriptors with ids set by hand, so they do not depend on the registry.
TEST(ComponentRegistry, AContextStartsWithEntityAsIdZeroAndOneWorld) {
  auto context = std::make_unique<Zolt::EcsContext>();
  Zolt::ComponentRegistry& registry = context->registry;
  ASSERT_EQ(registry.Descriptors().size(), 1u);
  EXPECT_EQ(registry.Descriptors()[0], &Zolt::DescriptorOf<Zolt::Entity>());
  EXPECT_EQ(Zolt::DescriptorOf<Zolt::Entity>().id, 0u);
  EXPECT_EQ(registry.NextId(), 1u);
  EXPECT_EQ(registry.Find(0x6e471fc981c76b8bull), &Zolt::DescriptorOf<Zolt::Entity>());
  EXPECT_EQ(registry.Find(0x1234), nullptr) << "a hash not in the table finds nothing";
  EXPECT_EQ(registry.Find(Zolt::DescriptorOf<Zolt::Disabled>().typeHash), nullptr)
      << "the rest of the table waits for RegisterComponentTypes";
  EXPECT_EQ(context->activeWorld, 0u);
  ASSERT_EQ(context->worlds.size(), 1u);
  EXPECT_EQ(context->ActiveWorld()->context, context.get());
  EXPECT_EQ(context->ActiveWorld()->entityManager.world, context->ActiveWorld());
}

TEST(ComponentRegistry, RegisterTableRefusesAMissingRow) {
  auto context = std::make_unique<Zolt::EcsContext>();
  // The array has one entry fewer than kTypeCount, as Entity is already registered, and the
  // initializer makes all its entries null. The checks below show that a refused table uses up no
  // id and adds no descriptor.
  Zolt::ComponentTypeDescriptor* table[Zolt::kTypeCount - 1] = {};
  EXPECT_FALSE(context->registry.RegisterTable(table));
  EXPECT_EQ(context->registry.NextId(), 1u);
  EXPECT_EQ(context->registry.Descriptors().size(), 1u);
}

TEST(MakeSignature, SetsTheBitOfEveryId) {
  Zolt::ComponentTypeDescriptor a, b, c;
  a.id = 0;
  b.id = 4;
  c.id = 26;
  const Zolt::Signature s = Zolt::MakeSignature({&a, &b, &c});
  EXPECT_EQ(s.to_ullong(), (1ull << 0) | (1ull << 4) | (1ull << 26));
  EXPECT_EQ(Zolt::MakeSignature({}).to_ullong(), 0u);
  // Id 63 is the top bit of a 64-bit mask. The signature s was built from the earlier ids and is
  // not affected by this change.
  c.id = 63;
  EXPECT_TRUE(Zolt::MakeSignature({&c}).test(63));
}

TEST(MakeSignature, AnUnregisteredComponentIsOutOfRange) {
  Zolt::ComponentTypeDescriptor unregistered;
  EXPECT_EQ(unregistered.id, Zolt::kUnregisteredId);
  // An unregistered id must not turn into some valid bit, or the signature would match the wrong
  // component. The exception stops that at the point of use.
  EXPECT_THROW(Zolt::MakeSignature({&unregistered}), std::out_of_range);
}

}  // namespace
