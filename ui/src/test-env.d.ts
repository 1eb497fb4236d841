// Testing Library's DOM matchers on Vitest's `expect`, for the unit tests beside the components.
/// <reference types="@testing-library/jest-dom/vitest" />
