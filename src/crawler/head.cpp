#include "crawler/crawler.h"

#include "game/sounds.h"

BoundingBox Head::GetBoundingBox() const
{
    const float r = radius;
    const float top = isSliding ? 0.5f : 1.0f;
    return BoundingBox{{position.x - r, position.y - r, position.z - r},
                       {position.x + r, position.y + top * r, position.z + r}};
}

void Crawler::UpdateHead(Head &head, bool moveLeftHeld, bool moveRightHeld, bool jumpPressed, bool slideHeld,
                         float minX, float maxX, float dt)
{
    if (moveLeftHeld) head.position.x += lateralSpeed * dt;
    if (moveRightHeld) head.position.x -= lateralSpeed * dt;
    if (head.position.x < minX) head.position.x = minX;
    if (head.position.x > maxX) head.position.x = maxX;

    // The slide is settled before the jump, so a jump started in this update
    // still slides now and only stops sliding in the next one.
    const bool wasSliding = head.isSliding;
    if (slideHeld && !head.isJumping) {
        head.isSliding = true;
        if (!wasSliding) PlaySlideSound();
    } else {
        head.isSliding = false;
    }

    if (jumpPressed && !head.isJumping) {
        head.verticalSpeed = jumpSpeed;
        head.isJumping = true;
        PlayJumpSound();
    }

    // Gravity acts on the ground too; the landing step below puts the head back.
    head.verticalSpeed += gravity * dt;
    head.position.y += head.verticalSpeed * dt;

    if (head.position.y <= groundHeight) {
        head.position.y = groundHeight;
        head.verticalSpeed = 0.0f;
        head.isJumping = false;
    }
}
