import * as React from "react";
import { cn } from "./cn";

type DivProps = React.HTMLAttributes<HTMLDivElement>;

function divWith(base: string, displayName: string) {
  const Comp = React.forwardRef<HTMLDivElement, DivProps>(({ className, ...props }, ref) => (
    <div ref={ref} className={cn(base, className)} {...props} />
  ));
  Comp.displayName = displayName;
  return Comp;
}

export const Card = divWith("rounded-xl border bg-card text-card-foreground shadow", "Card");
export const CardHeader = divWith("flex flex-col space-y-1.5 p-6", "CardHeader");
export const CardTitle = divWith("font-semibold leading-none tracking-tight", "CardTitle");
export const CardDescription = divWith("text-sm text-muted-foreground", "CardDescription");
export const CardContent = divWith("p-6 pt-0", "CardContent");
